#include "platform/base/guid.h"

#include <cstdio>

namespace pellam {

std::string GuidToString(const GUID& g) {
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::u16string GuidToU16String(const GUID& g) {
  std::string narrow = GuidToString(g);
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace pellam
