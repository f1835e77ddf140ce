// File URLs as styles and engines name files: "file:///" before a path
// (never percent-encoded), and the "builtin://" names of what a program
// carries in itself. The tests are exact, case-sensitive prefix tests.
// Stateless; any thread. Not guaranteed: that the rest is a valid path.
#pragma once

#include <string>
#include <string_view>

namespace pellam {

// Exact, case-sensitive prefix tests; null or empty is false.
bool IsFileURL(const char* text);
bool IsFileURLW(const char16_t* text);
bool IsBuiltinURL(const char* text);
// The text unchanged when it starts with "file:///" (exactly), else the text
// after "file:///".
std::string MakeFileURL(std::string_view text);
std::u16string MakeFileURL(std::u16string_view text);

}  // namespace pellam
