// WordAlignment: the word record of a translated sentence: source and target
// ranges (UTF-16 units) with the word's dictionary id, dictionary word length
// and the parts of speech on both sides; and the flat three-list form in which
// records are built and passed on.
// A record is a value; copies share the attribute block until one of them
// changes it. Records that share a block belong to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pellam::engine {

inline constexpr int32_t kNoDictionary = 99999;
// "No dictionary" as the markup chain stores it: its dictionary ids have 16
// bits. The chain's sink writer turns it back into kNoDictionary.
inline constexpr int32_t kChainNoDictionary = 30003;

struct TextRange {
  int32_t start = 0;
  int32_t length = 0;
  bool operator==(const TextRange&) const = default;
};

struct WordAttributes {
  int32_t dict_id = 0;
  int32_t dict_word_len = 0;
  int32_t source_pos = 0;
  int32_t target_pos = 0;
  bool operator==(const WordAttributes&) const = default;
};

// One entry per word of the flat form.
struct SharedWordEntry {
  int32_t dict_id = 0;
  int32_t dict_word_len = 0;
  bool operator==(const SharedWordEntry&) const = default;
};

// One range of the flat form; `entry` is the index of its word's entry.
struct WordRange {
  int32_t start = 0;
  int32_t length = 0;
  int32_t pos = 0;
  int32_t entry = 0;
  bool operator==(const WordRange&) const = default;
};

class WordAlignment {
 public:
  using AttributeBlock = std::shared_ptr<WordAttributes>;

  // Shares `attributes` (which may be null: no block).
  WordAlignment(std::vector<TextRange> source, std::vector<TextRange> target,
                AttributeBlock attributes);
  // A record with a block of its own.
  WordAlignment(std::vector<TextRange> source, std::vector<TextRange> target,
                const WordAttributes& attributes);

  const std::vector<TextRange>& source_ranges() const { return source_; }
  const std::vector<TextRange>& target_ranges() const { return target_; }
  std::vector<TextRange>& source_ranges() { return source_; }
  std::vector<TextRange>& target_ranges() { return target_; }
  const AttributeBlock& attributes() const { return attributes_; }

  // Without a block: dictionary id 99999, the others 0.
  int32_t GetDictID() const { return attributes_ ? attributes_->dict_id : kNoDictionary; }
  int32_t GetDictWordLen() const { return attributes_ ? attributes_->dict_word_len : 0; }
  int32_t GetSourcePOS() const { return attributes_ ? attributes_->source_pos : 0; }
  int32_t GetTargetPOS() const { return attributes_ ? attributes_->target_pos : 0; }

  // Copy on write; a record without a block first gets one of zeros.
  void SetDictID(int32_t value) { Writable().dict_id = value; }
  void SetDictWordLen(int32_t value) { Writable().dict_word_len = value; }
  void SetSourcePOS(int32_t value) { Writable().source_pos = value; }
  void SetTargetPOS(int32_t value) { Writable().target_pos = value; }

  // Lets go of the current block and adopts `attributes`.
  void ResetAttributes(AttributeBlock attributes) { attributes_ = std::move(attributes); }

 private:
  WordAttributes& Writable();

  std::vector<TextRange> source_;
  std::vector<TextRange> target_;
  AttributeBlock attributes_;
};

using WordAlignments = std::vector<WordAlignment>;

// One record per entry that has at least one source and one target range, in
// entry order; ranges naming no entry are ignored.
WordAlignments BuildWordAlignments(const std::vector<SharedWordEntry>& entries,
                                   const std::vector<WordRange>& source,
                                   const std::vector<WordRange>& target);
// The out lists are cleared first. A record without a block gives the entry
// (0, 0).
void FlattenWordAlignments(const WordAlignments& words, std::vector<SharedWordEntry>& entries,
                           std::vector<WordRange>& source, std::vector<WordRange>& target);

}  // namespace pellam::engine
