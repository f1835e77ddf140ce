// Character classification and case mapping on single UTF-16 code units,
// with Unicode semantics (U+3000 is a space, U+201D is punctuation, full-width
// Latin letters have case), unlike the C library's "C" locale. A surrogate
// unit has no class and maps to itself. Beside them, the one set of ASCII
// case helpers: for protocol and file-format words (header names, switches,
// extensions, keywords), where only A-Z and a-z may match across case.
// Stateless; any thread. Not guaranteed: the ASCII set folds nothing else
// (no full-width or accented letter, no locale), whatever the text holds.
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

// ASCII case: A-Z become a-z; every other unit or byte stays as it is, so
// UTF-8 and UTF-16 text keeps its other characters untouched.
constexpr char AsciiToLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char16_t AsciiToLower(char16_t u) {
  return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u - u'A' + u'a') : u;
}
std::string AsciiToLower(std::string_view text);
std::u16string AsciiToLower(std::u16string_view text);
// Equal once A-Z and a-z are taken as one; texts of different lengths never are.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);
bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix);
bool StartsWithIgnoreAsciiCase(std::u16string_view text, std::u16string_view prefix);
bool EndsWithIgnoreAsciiCase(std::u16string_view text, std::u16string_view suffix);

}  // namespace pellam
