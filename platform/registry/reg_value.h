// One registry value as stored: its name (case kept), type and raw bytes.
// A plain value type; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace pellam {

struct RegValue {
  std::u16string name;
  DWORD type = 0;
  std::vector<std::uint8_t> data;
};

}  // namespace pellam
