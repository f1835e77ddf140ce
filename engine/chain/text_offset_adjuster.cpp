/*
 * Converts text between LF and CR LF while ranges into it keep pointing at the same characters.
 * The conversions report each CR inserted or dropped before an LF to an adjuster, whose overrides
 * pass their ranges through AdjustTextRange. Positions count the text already converted, so
 * reports must come in text order, one per change.
 */
#include "engine/chain/text_offset_adjuster.h"

namespace pellam::engine {

void TextOffsetAdjuster::Adjust(uint32_t, uint32_t, bool) {}

void TextOffsetAdjuster_DictSourceInfo::Adjust(uint32_t position, uint32_t delta,
                                               bool absorb_at_start) {
  if (words_ == nullptr) return;
  for (WordAlignment& word : *words_) {
    for (TextRange& range : source_side_ ? word.source_ranges() : word.target_ranges()) {
      AdjustTextRange(range, position, delta, absorb_at_start);
    }
  }
}

void TextOffsetAdjuster_WordRanges::Adjust(uint32_t position, uint32_t delta,
                                           bool absorb_at_start) {
  for (WordRange& range : *ranges_) {
    TextRange moved{range.start, range.length};
    AdjustTextRange(moved, position, delta, absorb_at_start);
    range.start = moved.start;
    range.length = moved.length;
  }
}

// For one unit inserted at 5, a range at 3 of length 4 grows to 5, and one at 3 of length 2 ends
// there and stays. A range starting at 5 grows if absorbing, otherwise it moves to 6.
void AdjustTextRange(TextRange& range, uint32_t position, uint32_t delta, bool absorb_at_start) {
  auto start = static_cast<uint32_t>(range.start);
  auto length = static_cast<uint32_t>(range.length);
  if (start < position) {
    if (start + length > position) length += delta;
  } else if (absorb_at_start && start < position + delta) {
    length += delta;
  } else {
    start += delta;
  }
  range.start = static_cast<int32_t>(start);
  range.length = static_cast<int32_t>(length);
}

void NLToNativeNewlinesInPlace(std::u16string& text, TextOffsetAdjuster& adjuster) {
  // Most sentences have no line break: they keep their buffer.
  if (text.find(u'\n') == std::u16string::npos) return;
  std::u16string converted;
  converted.reserve(text.size() * 2);
  for (char16_t c : text) {
    if (c == u'\n') {
      // Reported before the CR is appended, while the converted size is still the CR's own
      // position.
      adjuster.Adjust(static_cast<uint32_t>(converted.size()), 1, true);
      converted.push_back(u'\r');
    }
    converted.push_back(c);
  }
  text = std::move(converted);
}

std::u16string NativeNewlinesToNL(std::u16string_view text, TextOffsetAdjuster& adjuster) {
  std::u16string converted;
  converted.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') {
      converted.push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == u'\n') {
      // The delta wraps to -1. In "a\r\nb" the position is 2, the LF: a range starting there moves
      // to 1, and one covering CR and LF shrinks from 2 to 1. A range over the CR alone keeps
      // length 1 and now covers the LF.
      adjuster.Adjust(static_cast<uint32_t>(converted.size() + 1), 0xFFFFFFFFu, false);
      ++i;
    }
    converted.push_back(u'\n');
  }
  return converted;
}

}  // namespace pellam::engine
