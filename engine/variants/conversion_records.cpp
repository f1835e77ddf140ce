#include "engine/variants/conversion_records.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pellam::variants {
namespace {

engine::WordAlignment Record(std::size_t source_start, std::size_t source_length,
                             std::size_t target_start, std::size_t target_length) {
  return engine::WordAlignment(
      {{static_cast<int32_t>(source_start), static_cast<int32_t>(source_length)}},
      {{static_cast<int32_t>(target_start), static_cast<int32_t>(target_length)}}, nullptr);
}

// The pairs (image unit, converted unit) that an alignment of the fewest
// edits (a unit replaced, put in or left out) keeps unchanged, in order; of
// equally few edits, replacing is preferred, so that a phrase of the same
// length keeps its place.
std::vector<std::pair<std::size_t, std::size_t>> CommonUnits(std::u16string_view image,
                                                             std::u16string_view converted) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  // Most conversions change no length: the common ends are matched at once,
  // and only what lies between them is searched.
  std::size_t head = 0;
  while (head < image.size() && head < converted.size() && image[head] == converted[head]) {
    pairs.emplace_back(head, head);
    ++head;
  }
  std::size_t tail = 0;
  while (tail < image.size() - head && tail < converted.size() - head &&
         image[image.size() - 1 - tail] == converted[converted.size() - 1 - tail])
    ++tail;
  const std::u16string_view a = image.substr(head, image.size() - head - tail);
  const std::u16string_view b = converted.substr(head, converted.size() - head - tail);
  if (!a.empty() && !b.empty()) {
    // edits[i][j]: the fewest edits that make b[j..] of a[i..].
    const std::size_t width = b.size() + 1;
    std::vector<std::uint32_t> edits((a.size() + 1) * width, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
      return edits[i * width + j];
    };
    for (std::size_t i = a.size() + 1; i-- > 0;) {
      for (std::size_t j = b.size() + 1; j-- > 0;) {
        if (i == a.size() || j == b.size()) {
          at(i, j) = static_cast<std::uint32_t>((a.size() - i) + (b.size() - j));
          continue;
        }
        at(i, j) = std::min({at(i + 1, j + 1) + (a[i] == b[j] ? 0u : 1u), at(i + 1, j) + 1,
                             at(i, j + 1) + 1});
      }
    }
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
      if (a[i] == b[j] && at(i, j) == at(i + 1, j + 1)) {
        pairs.emplace_back(head + i++, head + j++);
      } else if (at(i, j) == at(i + 1, j + 1) + 1) {
        ++i;
        ++j;
      } else if (at(i, j) == at(i + 1, j) + 1) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  for (std::size_t k = tail; k > 0; --k)
    pairs.emplace_back(image.size() - k, converted.size() - k);
  return pairs;
}

}  // namespace

engine::WordAlignments ConversionRecords(std::u16string_view image, std::u16string_view converted) {
  engine::WordAlignments words;
  std::size_t source = 0;
  std::size_t target = 0;
  // The stretch before a common unit (or the end), then the unit itself.
  const auto stretch = [&](std::size_t source_end, std::size_t target_end) {
    if (source_end > source && target_end > target) {
      words.push_back(Record(source, source_end - source, target, target_end - target));
    } else if (target_end > target && !words.empty()) {
      words.back().target_ranges().front().length += static_cast<int32_t>(target_end - target);
    }
    source = source_end;
    target = target_end;
  };
  for (const auto& [i, j] : CommonUnits(image, converted)) {
    stretch(i, j);
    words.push_back(Record(i, 1, j, 1));
    ++source;
    ++target;
  }
  stretch(image.size(), converted.size());
  // Converted text before the first record joins it.
  if (!words.empty()) {
    engine::TextRange& first = words.front().target_ranges().front();
    first.length += first.start;
    first.start = 0;
  }
  return words;
}

}  // namespace pellam::variants
