// Similarity of two sentences as a score from 0 to 100, from the edit
// distance over UTF-16 units. Stateless; any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace pellam::standins {

// Insertions, deletions and substitutions of single units. Linear in the
// longer text when the shorter has at most 64 units, else quadratic.
size_t EditDistance(std::u16string_view a, std::u16string_view b);

// 100 for equal texts; otherwise 100 * (1 - distance / longer length) rounded
// down and at most 99, so that only an exact match scores 100. Two empty
// texts are equal.
int SimilarityScore(std::u16string_view a, std::u16string_view b);

// The best score `a` and `b` could reach given their lengths alone.
int SimilarityBound(size_t length_a, size_t length_b);

}  // namespace pellam::standins
