// Character classification and case mapping on single UTF-16 code units,
// with Unicode semantics (U+3000 is a space, U+201D is punctuation, full-width
// Latin letters have case), unlike the C library's "C" locale. A surrogate
// unit has no class and maps to itself. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace pellam {

bool IsSpace(char16_t u);
bool IsPunct(char16_t u);
bool IsUpper(char16_t u);
bool IsLower(char16_t u);
bool IsAlpha(char16_t u);
bool IsDigit(char16_t u);  // decimal digits of any script
bool IsAlnum(char16_t u);
// Control characters (TAB, CR, LF, ...) and the line and paragraph
// separators, as the C library's iswcntrl sees them.
bool IsCntrl(char16_t u);

char16_t ToUpper(char16_t u);
char16_t ToLower(char16_t u);
std::u16string ToUpper(std::u16string_view text);
std::u16string ToLower(std::u16string_view text);

// Compares unit by unit after upper-casing each unit: the ordering the
// registry and file names use when they ignore case. <0, 0 or >0.
int CompareIgnoreCase(std::u16string_view a, std::u16string_view b);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace pellam
