// The Shift-JIS pair of every JIS X 0208 row and cell (0x21-0x7E each),
// looked up instead of computed in the converters' inner loops.
// Threading: a constant table, built before main. Not guaranteed: use
// during static initialisation of other files.
#pragma once

#include <array>
#include <cstdint>

namespace pellam::framework {

namespace detail {
extern const std::array<std::uint16_t, 94 * 94> kJisPairs;
}  // namespace detail

// Shift-JIS lead byte << 8 | trail byte; both arguments 0x21-0x7E.
inline std::uint16_t JisPairToSjis(unsigned row, unsigned cell) {
  return detail::kJisPairs[(row - 0x21) * 94 + (cell - 0x21)];
}

}  // namespace pellam::framework
