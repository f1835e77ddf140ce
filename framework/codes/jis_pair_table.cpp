/*
 * Fills the table behind JisPairToSjis once, by running JisToSjis over each row and cell.
 */
#include "framework/codes/jis_pair_table.h"

#include "platform/text/code_page_table.h"

namespace pellam::framework::detail {
namespace {

std::array<std::uint16_t, 94 * 94> Build() {
  std::array<std::uint16_t, 94 * 94> table{};
  for (unsigned row = 0; row < 94; ++row) {
    for (unsigned cell = 0; cell < 94; ++cell) {
      // Index 0 stands for byte 0x21, so row 0x30, cell 0x21 sits at 15 * 94 + 0.
      table[row * 94 + cell] = JisToSjis(static_cast<unsigned char>(row + 0x21),
                                         static_cast<unsigned char>(cell + 0x21));
    }
  }
  return table;
}

}  // namespace

const std::array<std::uint16_t, 94 * 94> kJisPairs = Build();

}  // namespace pellam::framework::detail
