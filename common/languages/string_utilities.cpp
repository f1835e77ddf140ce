/*
 * Apart from RightN, which looks at surrogate pairs, these functions treat a string as plain
 * UTF-16 units. Trimming and slicing return new strings; the case changers write into the
 * caller's. UppercaseAnsiFrom goes through UTF-16 and back so that it can use the same per-unit
 * mapping as MakeUpperFrom.
 */
#include "common/languages/string_utilities.h"

#include <algorithm>

#include "common/languages/code_page_conversion.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {

bool EqualsNoCaseN(const char16_t* a, int n, const char16_t* b, int m) {
  // b needs a terminating NUL just when m is negative; a is not measured, so n must be its real
  // length.
  if (m < 0) m = static_cast<int>(std::char_traits<char16_t>::length(b));
  if (n != m) return false;
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i] && ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

std::u16string TrimLeadingSpace(std::u16string_view text) {
  auto first = std::find_if(text.begin(), text.end(), [](char16_t u) { return !IsSpace(u); });
  return std::u16string(first, text.end());
}

std::u16string TrimTrailingSpace(std::u16string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsSpace(text[end - 1])) --end;
  return std::u16string(text.substr(0, end));
}

std::u16string LeftN(std::u16string_view text, std::size_t n) {
  // substr clamps the count, so a large n needs no check.
  return std::u16string(text.substr(0, n));
}

std::u16string RightN(std::u16string_view text, std::size_t n) {
  // Returning early also keeps the unsigned subtraction below from wrapping.
  if (n >= text.size()) return std::u16string(text);
  std::size_t start = text.size() - n;
  if (IsLowSurrogate(text[start]) && IsHighSurrogate(text[start - 1])) ++start;
  return std::u16string(text.substr(start));
}

std::u16string MidFrom(std::u16string_view text, std::size_t i) {
  // substr throws for a start past the end, hence the check.
  return i >= text.size() ? std::u16string() : std::u16string(text.substr(i));
}

void MakeUpperFrom(std::u16string& text, std::size_t i) {
  for (; i < text.size(); ++i) text[i] = ToUpper(text[i]);
}

void MakeLowerFrom(std::u16string& text, std::size_t i) {
  for (; i < text.size(); ++i) text[i] = ToLower(text[i]);
}

void UppercaseAnsiFrom(std::string& text) {
  // Conversion stops at the first NUL, so "a\0b" ends up as "A\0\0".
  std::u16string wide = AnsiToWide(text, 0);
  MakeUpperFrom(wide, 0);
  const std::string upper = WideToAnsiString(wide);
  const std::size_t kept = std::min(upper.size(), text.size());
  std::copy_n(upper.begin(), kept, text.begin());
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(kept), text.end(), '\0');
}

}  // namespace pellam
