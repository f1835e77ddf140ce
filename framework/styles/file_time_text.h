// The text form of the time stamps kept inside a translation style: the high
// and the low 32 bits of a FILETIME, each printed as a signed decimal, joined
// by ":" ("30912345:-2147483648"). Other programs read and write this form,
// so the signed printing stays; reading takes each half back as its 32 bits.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace pellam::framework {

std::string FileTimeToString(const FILETIME& time);
// The FILETIME ticks of `text`; a half that cannot be read counts as 0.
std::int64_t StringToFileTime(std::string_view text);

}  // namespace pellam::framework
