#include "standins/tmsearch/similarity.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace pellam::standins {
namespace {

int ScoreFromDistance(size_t distance, size_t longer) {
  if (distance == 0) return 100;
  return std::min(99, static_cast<int>(100 * (longer - distance) / longer));
}

}  // namespace

size_t EditDistance(std::u16string_view a, std::u16string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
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
