// The example-sentence search core: opens a file of source/translation pairs
// and finds the pair whose source is most like a sentence, with a score from
// 0 to 100 (100 only for an exact match).
//
// Its members have the shape of the search server's automation interface
// (Open, Close, Search; HRESULTs; in/out translation and score), so that the
// server is a thin wrapper around one object of this class.
//
// File format (UTF-8; CR LF or LF line ends; an optional byte-order mark):
//   PELLAM EXAMPLE SENTENCES 1        first line, exactly
//   # comment                         ignored, as are empty lines
//   [Japanese to ChineseT]            the language pair of the pairs below
//   source TAB translation            one pair; both texts non-empty
// Pairs before the first "[...]" line serve every language pair.
//
// Not thread-safe: one caller at a time (the server serialises its calls).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/hresult.h"

namespace pellam::standins {

class ExampleSentenceSearch {
 public:
  ExampleSentenceSearch() = default;
  ExampleSentenceSearch(const ExampleSentenceSearch&) = delete;
  ExampleSentenceSearch& operator=(const ExampleSentenceSearch&) = delete;

  // Reads the file at `path` (UTF-16; its parts found ignoring case). *result
  // is 1 when it is open, else 0.
  // A missing file gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), a damaged
  // one HRESULT_FROM_WIN32(ERROR_INVALID_DATA); what was open before stays
  // open then.
  HRESULT Open(std::u16string_view path, int32_t* result);
  HRESULT Close();

  // Finds the best pair of `language_pair` for `sentence`. On success
  // *translation is its translation and *score its score; with no pair at all
  // (or only pairs scoring 0) they are empty and -1. `further_text` (context)
  // does not change the result. E_UNEXPECTED when no file is open.
  HRESULT Search(std::u16string_view language_pair, std::u16string_view sentence,
                 std::u16string_view further_text, std::u16string* translation,
                 int32_t* score) const;

  bool is_open() const { return open_; }

 private:
  struct Example {
    std::u16string pair;  // empty: every language pair
    std::u16string source;
    std::u16string translation;
  };
  bool Serves(const Example& example, std::u16string_view language_pair) const {
    return example.pair.empty() || example.pair == language_pair;
  }

  bool open_ = false;
  std::vector<Example> examples_;
  // Source -> indexes into examples_, in file order, for exact matches.
  std::unordered_map<std::u16string_view, std::vector<size_t>> by_source_;
};

}  // namespace pellam::standins
