// The word annotations of a chain's translated sentences: for each translated
// word, the source tokens it came from and the "Word" tokens made for it, kept
// under the serial of the sentence's end token. The translation filter writes
// them; the stages that rebuild markup and write to the sink read them.
//
// One store belongs to one chain on one thread: no lock. Entries live until
// the store is destroyed; Find copies and Read lends a list only for the
// call, so no caller keeps a reference into the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/chain/token.h"

namespace pellam::chain {

// One translated word that has source tokens.
struct WordAnnotation {
  std::uint16_t dictionary_id = 0;
  std::uint16_t target_part_of_speech = 0;
  std::uint16_t dictionary_word_length = 0;
  std::uint32_t source_part_of_speech = 0;
  std::uint16_t reserved = 0;
  // The tokens of the gathered sentence the word came from, in sentence order.
  std::vector<Token> source_tokens;
  // The "Word" tokens made for the word's target ranges.
  std::vector<Token> target_tokens;
  // The engine wrote the word as its source text, character for character
  // (passed it through): it keeps the markup of its own source tokens.
  bool written_as_source = false;

  friend bool operator==(const WordAnnotation&, const WordAnnotation&) = default;
};

class WordAnnotationStore {
 public:
  WordAnnotationStore() = default;
  WordAnnotationStore(const WordAnnotationStore&) = delete;
  WordAnnotationStore& operator=(const WordAnnotationStore&) = delete;

  // Replaces whatever `key` held by a copy of `annotations` (an empty list
  // is stored too). On allocation failure an earlier entry of `key` is gone
  // and nothing new is stored.
  void Store(Serial key, const std::vector<WordAnnotation>& annotations);
  // As Store, taking over `annotations`.
  void Store(Serial key, std::vector<WordAnnotation>&& annotations);

  // Replaces `annotations` with a copy of `key`'s list and returns true;
  // false, with `annotations` untouched, when nothing was stored under `key`.
  [[nodiscard]] bool Find(Serial key, std::vector<WordAnnotation>& annotations) const;
  // Calls `read` with `key`'s list and returns true, without a copy; false,
  // without a call, when nothing was stored under `key`. `read` must not
  // change the store.
  template <typename Reader>
  bool Read(Serial key, Reader read) const {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return false;
    read(static_cast<const std::vector<WordAnnotation>&>(found->second));
    return true;
  }
  // Forgets what `key` held. Its words' token lists are kept, emptied, for
  // TakeWord (up to kSpareWords of them), so that the words of later
  // sentences are written without allocations of their own.
  void Remove(Serial key);
  // A word with default fields and empty token lists, which may have room
  // left from a word removed earlier.
  [[nodiscard]] WordAnnotation TakeWord();

 private:
  // Words' lists kept for reuse: as many as several sentences have.
  static constexpr std::size_t kSpareWords = 1024;

  std::map<Serial, std::vector<WordAnnotation>> entries_;
  std::vector<WordAnnotation> spare_words_;
};

}  // namespace pellam::chain
