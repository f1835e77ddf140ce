// Fills a markup tag table with the markup scheme named by a location:
// "builtin://" + name for a scheme built into the program, "file:///" + path
// for a scheme file (both prefixes exact, case included). Any other location,
// the empty one included, loads nothing and reports nothing.
//
// Schemes are kept in a MarkupSchemeCache: a built-in scheme is read once, a
// file again when its last-write time changes. Problems in a scheme go to the
// error sink as warnings (severity 2) and never stop the load: what can be
// read is used. A scheme that cannot be found is reported as an error
// (severity 3, code 27) and leaves the table as it was. A scheme whose reading
// stopped part-way (code 29) is used but not cached, so that the next load
// reads it again. Loading adds to the table: entries already present stay.
//
// One loader serves one Load on one thread; the cache may be shared.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/chain/markup/markup_scheme_cache.h"
#include "engine/chain/markup/markup_scheme_error_sink.h"
#include "engine/chain/markup/markup_tags.h"
#include "engine/chain/markup/markup_tags_tokenizer.h"

namespace pellam::chain {

class MarkupSchemeLoader {
 public:
  explicit MarkupSchemeLoader(MarkupSchemeCache& cache = MarkupSchemeCache::Instance());
  MarkupSchemeLoader(const MarkupSchemeLoader&) = delete;
  MarkupSchemeLoader& operator=(const MarkupSchemeLoader&) = delete;

  // `store` becomes the table's text store; `sink` may be null (no reports).
  // Returns whether a scheme was found (false for a location that names
  // none).
  bool Load(MarkupTags& scheme, std::string_view location, TokenTextStore* store,
            MarkupSchemeErrorSink* sink);

  // Reads a scheme from `input` into `scheme`, without the cache; reports name
  // `source` where they name the scheme. Returns false when reading stopped
  // part-way (reported as code 29); what was read before stays in `scheme`.
  bool Read(MarkupTags& scheme, std::string_view source, std::istream& input,
            MarkupSchemeErrorSink* sink);

 private:
  // Whether a scheme was found (from the cache or read).
  bool LoadBuiltin(MarkupTags& scheme, std::string_view name);
  bool LoadFile(MarkupTags& scheme, std::string_view path);
  // Reads a scheme, caches it when it was read whole, and adds it to `scheme`.
  void ReadAndStore(MarkupTags& scheme, std::string_view source, std::istream& input,
                    std::string_view key, const std::optional<FileTime>& time);
  int ReadToken(std::u16string& text);
  void PushBack(int kind, std::u16string text);
  void ReadTag(MarkupTags& scheme, std::u16string_view text);
  void ReadTagHeader(std::u16string_view text, std::u16string& name, MarkupTagInfo& info);
  void ReadNameList(MarkupNameSet& names);
  void ReadCharRef(MarkupTags& scheme, std::u16string_view text);
  void ReadGlobalTranslateAttributes(MarkupTags& scheme);
  void Report(int severity, int code, std::u16string_view argument);

  MarkupSchemeCache& cache_;
  MarkupTagsTokenizer tokenizer_;
  MarkupSchemeErrorSink* sink_ = nullptr;
  int pushed_kind_ = 0;  // 0: nothing pushed back
  std::u16string pushed_text_;
};

}  // namespace pellam::chain
