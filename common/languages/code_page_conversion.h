// Conversions between UTF-16 and narrow text of a code page (0 meaning the
// ANSI code page, UTF-8 here), and the unit-wise comparison of UTF-16 arrays.
// Characters a code page lacks become its default character. Pure functions;
// any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/com/bstr.h"

namespace pellam {

// The narrow text up to its first NUL; empty when the conversion fails.
std::string WideToCodePage(std::u16string_view text, UINT code_page);
std::string WideToAnsiString(std::u16string_view text);
// The wide text up to its first NUL; empty when the conversion fails.
std::u16string AnsiToWide(std::string_view text, UINT code_page);
// A BSTR of the ANSI text, `length` bytes long (-1: up to its first NUL);
// null when it cannot be allocated.
Bstr AnsiToBstr(const char* text, int length);
// 0 when the first `count` units are equal, else -1 or 1 by the first unit
// that differs (unsigned).
int CompareWideChars(const char16_t* first, const char16_t* second, std::size_t count);

}  // namespace pellam
