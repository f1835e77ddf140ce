/*
 * Classifies and maps single UTF-16 units through ICU. Halves of surrogate pairs belong to no
 * class and map to themselves, so characters beyond U+FFFF pass through unchanged. Text is mapped
 * unit by unit, which keeps its length. Comparisons come in two kinds: those with Ascii in their
 * name fold A to Z alone, the others fold with ToUpper.
 */
#include "platform/text/char_class.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace pellam {
namespace {
bool IsSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDFFF;
}

template <typename Char>
bool EqualAsciiFolded(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  // The sizes are compared first because std::equal reads b for the full length of a.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) {
           return AsciiToLower(x) == AsciiToLower(y);
         });
}

template <typename Char>
std::basic_string<Char> AsciiLowered(std::basic_string_view<Char> text) {
  std::basic_string<Char> out(text);
  for (Char& c : out) c = AsciiToLower(c);
  return out;
}
}  // namespace

bool IsSpace(char16_t u) {
  // ASCII answered here: the chains ask for every character of a text.
  if (u < 0x80) return u == u' ' || (u >= u'\t' && u <= u'\r');
  // No white space lies above U+3000 (kana, ideographs, Hangul go here).
  if (u > 0x3000) return false;
  // This is Unicode's White_Space property: the no-break space U+00A0 counts, the zero width space
  // U+200B does not.
  return !IsSurrogate(u) && u_isUWhiteSpace(u);
}
// Punctuation as the C library's iswpunct sees it: every printable character
// that is neither a letter, a digit nor a space, so symbols ("$", "+", "~",
// "©") count as well as punctuation proper.
bool IsPunct(char16_t u) {
  if (IsSurrogate(u)) return false;
  constexpr uint32_t kMask = U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(u) & kMask) != 0;
}
bool IsUpper(char16_t u) {
  return !IsSurrogate(u) && u_isUUppercase(u);
}
bool IsLower(char16_t u) {
  return !IsSurrogate(u) && u_isULowercase(u);
}
bool IsAlpha(char16_t u) {
  return !IsSurrogate(u) && u_isUAlphabetic(u);
}
bool IsDigit(char16_t u) {
  // Decimal digits of other scripts count too, such as U+0660.
  return !IsSurrogate(u) && u_isdigit(u);
}
bool IsAlnum(char16_t u) {
  return IsAlpha(u) || IsDigit(u);
}
bool IsCntrl(char16_t u) {
  // The line and paragraph separators have categories of their own, so they are added by hand.
  return u_charType(u) == U_CONTROL_CHAR || u == 0x2028 || u == 0x2029;
}

char16_t ToUpper(char16_t u) {
  if (IsSurrogate(u)) return u;
  UChar32 mapped = u_toupper(u);
  // A result that does not fit one unit is dropped and the character kept.
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : u;
}

char16_t ToLower(char16_t u) {
  if (IsSurrogate(u)) return u;
  UChar32 mapped = u_tolower(u);
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : u;
}

// "ß" has no single capital here, so "straße" becomes "STRAßE".
std::u16string ToUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out) u = ToUpper(u);
  return out;
}

std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out) u = ToLower(u);
  return out;
}

// Folding to upper case affects the order: "_" (0x5F) sorts after "a", which is compared as "A"
// (0x41). When one text begins with the other, the shorter comes first.
int CompareIgnoreCase(std::u16string_view a, std::u16string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = ToUpper(a[i]), y = ToUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareIgnoreCase(a, b) == 0;
}

std::string AsciiToLower(std::string_view text) {
  return AsciiLowered(text);
}
std::u16string AsciiToLower(std::u16string_view text) {
  return AsciiLowered(text);
}

// Characters outside ASCII must match exactly: "É" and "é" differ here but are equal to
// EqualsIgnoreCase.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  return EqualAsciiFolded(a, b);
}
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
  return EqualAsciiFolded(a, b);
}

// An empty prefix matches every text.
bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualAsciiFolded(text.substr(0, prefix.size()), prefix);
}
bool StartsWithIgnoreAsciiCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualAsciiFolded(text.substr(0, prefix.size()), prefix);
}
bool EndsWithIgnoreAsciiCase(std::u16string_view text, std::u16string_view suffix) {
  // Tested first, because the subtraction below would wrap around for a suffix longer than the
  // text.
  return text.size() >= suffix.size() &&
         EqualAsciiFolded(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace pellam
