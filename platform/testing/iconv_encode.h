// IconvEncode: UTF-16 text encoded by glibc's iconv into a named charset,
// ending in the charset's initial shift state: test input made by an
// encoder independent of the suite's decoders. Raises std::runtime_error for
// a charset iconv lacks or a character it cannot encode. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace pellam::testing {

std::string IconvEncode(const char* charset, std::u16string_view text);

}  // namespace pellam::testing
