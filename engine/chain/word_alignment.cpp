/*
 * Keeps word records and converts them to and from three flat lists, where each range names its
 * word by entry index. Building gathers the ranges of each entry into one record with its own
 * attribute block; flattening numbers the records again and repeats the part of speech on every
 * range. Records copied from one another share a block, and the setters go through Writable to
 * separate them before a change.
 */
#include "engine/chain/word_alignment.h"

#include <cstddef>

namespace pellam::engine {

WordAlignment::WordAlignment(std::vector<TextRange> source, std::vector<TextRange> target,
                             AttributeBlock attributes)
    : source_(std::move(source)), target_(std::move(target)), attributes_(std::move(attributes)) {}

WordAlignment::WordAlignment(std::vector<TextRange> source, std::vector<TextRange> target,
                             const WordAttributes& attributes)
    : source_(std::move(source)),
      target_(std::move(target)),
      attributes_(std::make_shared<WordAttributes>(attributes)) {}

// Gives this record a block no one else holds. If two records share one, the first to write moves
// to a copy; the second is then the sole owner and writes in place.
WordAttributes& WordAlignment::Writable() {
  if (!attributes_) {
    attributes_ = std::make_shared<WordAttributes>();
  } else if (attributes_.use_count() > 1) {
    attributes_ = std::make_shared<WordAttributes>(*attributes_);
  }
  return *attributes_;
}

namespace {

// The ranges of entry `index` and the part of speech of the last of them.
std::vector<TextRange> Collect(const std::vector<WordRange>& ranges, int32_t index, int32_t& pos) {
  // Keeps the list's order. `pos` is overwritten at each match and left alone when there is none,
  // so the caller must set it beforehand.
  std::vector<TextRange> found;
  for (const WordRange& range : ranges) {
    if (range.entry != index) continue;
    found.push_back({range.start, range.length});
    pos = range.pos;
  }
  return found;
}

}  // namespace

// Scans both range lists once for every entry, so the cost grows with entries times ranges.
WordAlignments BuildWordAlignments(const std::vector<SharedWordEntry>& entries,
                                   const std::vector<WordRange>& source,
                                   const std::vector<WordRange>& target) {
  WordAlignments words;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    int32_t source_pos = 0;
    int32_t target_pos = 0;
    std::vector<TextRange> source_ranges = Collect(source, index, source_pos);
    std::vector<TextRange> target_ranges = Collect(target, index, target_pos);
    // Dropping a word shifts those after it: if entry 1 of three has no target range, entry 2
    // becomes record 1. A record's position is therefore not its entry index.
    if (source_ranges.empty() || target_ranges.empty()) continue;
    words.emplace_back(
        std::move(source_ranges), std::move(target_ranges),
        WordAttributes{entries[i].dict_id, entries[i].dict_word_len, source_pos, target_pos});
  }
  return words;
}

void FlattenWordAlignments(const WordAlignments& words, std::vector<SharedWordEntry>& entries,
                           std::vector<WordRange>& source, std::vector<WordRange>& target) {
  entries.clear();
  source.clear();
  target.clear();
  for (const WordAlignment& word : words) {
    // Taken before the push, so it is the index the new entry is about to get.
    const auto index = static_cast<int32_t>(entries.size());
    const WordAlignment::AttributeBlock& block = word.attributes();
    // The missing block is not marked in the flat form: rebuilt from it, the record has a block of
    // zeros, and GetDictID answers 0 instead of 99999.
    entries.push_back(block ? SharedWordEntry{block->dict_id, block->dict_word_len}
                            : SharedWordEntry{});
    for (const TextRange& range : word.source_ranges()) {
      source.push_back({range.start, range.length, word.GetSourcePOS(), index});
    }
    for (const TextRange& range : word.target_ranges()) {
      target.push_back({range.start, range.length, word.GetTargetPOS(), index});
    }
  }
}

}  // namespace pellam::engine
