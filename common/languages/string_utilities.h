// Small operations on UTF-16 strings shared by the markup code, the scheme
// loader, the URL functions and the engine lock: case-insensitive prefix
// comparison, trimming, substrings and in-place case changes. Case and white
// space follow Unicode (the platform's character classes). Pure functions;
// any thread.
#pragma once

#include <string>
#include <string_view>

namespace pellam {

// True when a's first n units and b's m units (m < 0: b up to its first NUL)
// are equally long and equal unit by unit, ignoring case.
bool EqualsNoCaseN(const char16_t* a, int n, const char16_t* b, int m);

std::u16string TrimLeadingSpace(std::u16string_view text);
std::u16string TrimTrailingSpace(std::u16string_view text);
// The first n units; the whole text when it is shorter.
std::u16string LeftN(std::u16string_view text, std::size_t n);
// The last n units; the whole text when it is shorter. A surrogate pair is
// never split: when the n-th unit from the end is the second half of a
// pair, the result starts after it.
std::u16string RightN(std::u16string_view text, std::size_t n);
// The units from i on; empty when i is at or past the end.
std::u16string MidFrom(std::u16string_view text, std::size_t i);
// Upper- or lower-cases every unit from i on, in place.
void MakeUpperFrom(std::u16string& text, std::size_t i);
void MakeLowerFrom(std::u16string& text, std::size_t i);
// Upper-cases ANSI text in place, keeping its byte length: a longer result is
// cut, a shorter one leaves NUL bytes after it.
void UppercaseAnsiFrom(std::string& text);

}  // namespace pellam
