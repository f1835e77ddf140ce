/*
 * Converts between UTF-16 and code page bytes by asking for the size first and then filling a
 * buffer of that size. The string functions answer empty or failing input with an empty string and
 * end their result at the first NUL. AnsiToBstr does not cut at a NUL.
 */
#include "common/languages/code_page_conversion.h"

#include "platform/text/win_code_page.h"

namespace pellam {
namespace {

// Cuts at the first NUL: five characters "ab", NUL, "cd" become "ab".
template <typename String>
String UpToNul(String text) {
  const auto nul = text.find(typename String::value_type{0});
  if (nul != String::npos) text.resize(nul);
  return text;
}

}  // namespace

std::string WideToCodePage(std::u16string_view text, UINT code_page) {
  if (text.empty()) return {};
  // The size is always asked first: one UTF-16 unit can take three bytes.
  const int count = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(code_page, 0, text.data(), count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  const int written =
      WideCharToMultiByte(code_page, 0, text.data(), count, out.data(), needed, nullptr, nullptr);
  if (written <= 0) return {};
  out.resize(static_cast<std::size_t>(written));
  return UpToNul(std::move(out));
}

std::string WideToAnsiString(std::u16string_view text) {
  return WideToCodePage(text, CP_ACP);
}

std::u16string AnsiToWide(std::string_view text, UINT code_page) {
  if (text.empty()) return {};
  const int count = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(code_page, 0, text.data(), count, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string out(static_cast<std::size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(code_page, 0, text.data(), count, out.data(), needed);
  if (written <= 0) return {};
  out.resize(static_cast<std::size_t>(written));
  return UpToNul(std::move(out));
}

Bstr AnsiToBstr(const char* text, int length) {
  if (!text) text = "";
  // A negative length means that the text ends at its NUL; otherwise exactly `length` bytes are
  // taken, NULs included.
  const std::string_view narrow = length < 0
                                      ? std::string_view(text)
                                      : std::string_view(text, static_cast<std::size_t>(length));
  const int count = static_cast<int>(narrow.size());
  // The conversion call rejects a length of zero, so empty text skips it.
  const int needed =
      count == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, narrow.data(), count, nullptr, 0);
  // SysAllocStringLen adds the terminator itself, so `needed` counts characters only. With 0 the
  // result is an empty BSTR, not a null one.
  Bstr out = Bstr::Adopt(SysAllocStringLen(nullptr, static_cast<UINT>(needed)));
  if (!out.IsNull() && needed > 0) {
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), count, out.Get(), needed);
  }
  return out;
}

// Compares code units by number and does not stop at a NUL, so both arrays must hold `count`
// units. A surrogate such as 0xD83D sorts before 0xFF21, although its character has the higher
// code point.
int CompareWideChars(const char16_t* first, const char16_t* second, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (first[i] != second[i]) return first[i] < second[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace pellam
