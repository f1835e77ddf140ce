// TextOffsetAdjuster: told of every change of a text's length, so that ranges
// into the text follow it; the newline conversions that use it; and the
// adjusters that move the ranges of word records.
// Ranges are compared and moved in unsigned 32-bit arithmetic (a removal is
// a delta of -1). One thread at a time; the word-record adjuster does not own
// the records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chain/word_alignment.h"

namespace pellam::engine {

class TextOffsetAdjuster {
 public:
  virtual ~TextOffsetAdjuster() = default;
  // One change of `delta` units at `position` of the text as it is now;
  // `absorb_at_start`: a range starting there takes inserted text in.
  virtual void Adjust(uint32_t position, uint32_t delta, bool absorb_at_start);
};

// Moves the source (`source_side`) or target ranges of every record.
class TextOffsetAdjuster_DictSourceInfo : public TextOffsetAdjuster {
 public:
  TextOffsetAdjuster_DictSourceInfo(WordAlignments* words, bool source_side)
      : words_(words), source_side_(source_side) {}
  void Adjust(uint32_t position, uint32_t delta, bool absorb_at_start) override;

 private:
  WordAlignments* words_;
  bool source_side_;
};

// Moves the ranges of word records in their flat form.
class TextOffsetAdjuster_WordRanges : public TextOffsetAdjuster {
 public:
  explicit TextOffsetAdjuster_WordRanges(std::vector<WordRange>* ranges) : ranges_(ranges) {}
  void Adjust(uint32_t position, uint32_t delta, bool absorb_at_start) override;

 private:
  std::vector<WordRange>* ranges_;
};

void AdjustTextRange(TextRange& range, uint32_t position, uint32_t delta, bool absorb_at_start);

// Every LF becomes CR LF; the adjuster is told of each CR inserted.
void NLToNativeNewlinesInPlace(std::u16string& text, TextOffsetAdjuster& adjuster);
// CR LF and a lone CR become LF; the adjuster is told of each CR dropped
// before an LF.
std::u16string NativeNewlinesToNL(std::u16string_view text, TextOffsetAdjuster& adjuster);

}  // namespace pellam::engine
