#include "standins/tmsearch/similarity.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace pellam::standins {
namespace {

// For each unit of a pattern of at most 64 units, the bit mask of the
// positions where it occurs; a small open-addressing table, cheap to set up.
class PatternMasks {
 public:
  explicit PatternMasks(std::u16string_view pattern) {
    for (size_t i = 0; i < pattern.size(); ++i) Slot(pattern[i]) |= uint64_t{1} << i;
  }

  uint64_t Find(char16_t unit) const {
    for (size_t h = Hash(unit); IsUsed(h); h = (h + 1) % kSlots) {
      if (units_[h] == unit) return masks_[h];
    }
    return 0;
  }

 private:
  static constexpr size_t kSlots = 128;  // twice the most distinct units
  static size_t Hash(char16_t unit) { return (unit ^ (unit >> 7)) % kSlots; }
  bool IsUsed(size_t h) const { return (used_[h / 64] >> (h % 64)) & 1; }

  uint64_t& Slot(char16_t unit) {
    size_t h = Hash(unit);
    for (; IsUsed(h); h = (h + 1) % kSlots) {
      if (units_[h] == unit) return masks_[h];
    }
    used_[h / 64] |= uint64_t{1} << (h % 64);
    units_[h] = unit;
    masks_[h] = 0;
    return masks_[h];
  }

  std::array<uint64_t, 2> used_{};
  std::array<char16_t, kSlots> units_;
  std::array<uint64_t, kSlots> masks_;
};

// Edit distance by Myers' bit-parallel method (in Hyyrö's form for the
// distance between whole texts): one column of the distance table per word.
size_t BitParallelDistance(std::u16string_view pattern, std::u16string_view text) {
  PatternMasks masks(pattern);
  const uint64_t last = uint64_t{1} << (pattern.size() - 1);
  uint64_t plus = ~uint64_t{0};  // vertical +1 deltas
  uint64_t minus = 0;            // vertical -1 deltas
  size_t distance = pattern.size();
  for (char16_t unit : text) {
    uint64_t equal = masks.Find(unit);
    uint64_t xv = equal | minus;
    uint64_t xh = (((equal & plus) + plus) ^ plus) | equal;
    uint64_t horizontal_plus = minus | ~(xh | plus);
    uint64_t horizontal_minus = plus & xh;
    if (horizontal_plus & last) {
      ++distance;
    } else if (horizontal_minus & last) {
      --distance;
    }
    horizontal_plus = (horizontal_plus << 1) | 1;
    horizontal_minus <<= 1;
    plus = horizontal_minus | ~(xv | horizontal_plus);
    minus = horizontal_plus & xv;
  }
  return distance;
}

// The classic table, one row at a time, for patterns over 64 units.
size_t TableDistance(std::u16string_view a, std::u16string_view b) {
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

int ScoreFromDistance(size_t distance, size_t longer) {
  if (distance == 0) return 100;
  return std::min(99, static_cast<int>(100 * (longer - distance) / longer));
}

}  // namespace

size_t EditDistance(std::u16string_view a, std::u16string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (b.empty()) return a.size();
  return b.size() <= 64 ? BitParallelDistance(b, a) : TableDistance(a, b);
}

int SimilarityScore(std::u16string_view a, std::u16string_view b) {
  if (a == b) return 100;
  return ScoreFromDistance(EditDistance(a, b), std::max(a.size(), b.size()));
}

int SimilarityBound(size_t length_a, size_t length_b) {
  size_t longer = std::max(length_a, length_b);
  if (longer == 0) return 100;
  return ScoreFromDistance(longer - std::min(length_a, length_b), longer);
}

}  // namespace pellam::standins
