#include "platform/text/win_code_page.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"
#include "platform/text/code_page.h"

namespace {

using pellam::BadUnits;
using pellam::CodePage;

// The byte code page a system call names (the ANSI aliases resolved), or
// nullptr with ERROR_INVALID_PARAMETER.
const CodePage* ByteCodePage(UINT number) {
  if (number == CP_THREAD_ACP) number = CP_ACP;
  const CodePage* page = CodePage::Find(number);
  if (page == nullptr || page->is_utf16()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return page;
}

// ISO-2022-JP and -KR and UTF-7 take no flags, no default character and no
// best-fit choice.
bool TakesNoFlags(UINT number) {
  return (number >= 50220 && number <= 50222) || number == 50225 || number == 65000;
}

// Copies a converted text to the caller's buffer, or reports the size needed
// when `capacity` is 0. Returns the count, or 0 with the error set.
template <typename Char>
int Deliver(const std::basic_string<Char>& text, Char* out, int capacity) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  const int count = static_cast<int>(text.size());
  if (capacity == 0) return count;
  if (count > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), out);
  return count;
}

std::size_t WideLength(const WCHAR* text) {
  return std::char_traits<char16_t>::length(text);
}

// Runs a call's body; what it throws becomes a failure with the error set: a
// failed allocation, or a converter missing from the system (the code page is
// then as good as unknown).
template <typename Body>
auto Guarded(Body body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::exception&) {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  return 0;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, const char* multi_byte, int multi_byte_count,
                        WCHAR* wide, int wide_count) {
  if (multi_byte == nullptr || multi_byte_count == 0 || multi_byte_count < -1 || wide_count < 0 ||
      (wide == nullptr && wide_count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Guarded([&] {
    const CodePage* page = ByteCodePage(code_page);
    if (page == nullptr) return 0;
    // MB_PRECOMPOSED stays allowed with UTF-8: CP_ACP is UTF-8 here, and code
    // written for a double-byte ANSI code page passes it.
    const DWORD allowed = TakesNoFlags(page->number()) ? 0 : MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
    if ((flags & ~allowed) != 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    const std::size_t length = multi_byte_count == -1 ? std::strlen(multi_byte) + 1
                                                      : static_cast<std::size_t>(multi_byte_count);
    auto text = page->Decode(std::string_view(multi_byte, length),
                             flags & MB_ERR_INVALID_CHARS ? BadUnits::kRefuse : BadUnits::kReplace);
    if (!text) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    return Deliver(*text, wide, wide_count);
  });
}

int WideCharToMultiByte(UINT code_page, DWORD flags, const WCHAR* wide, int wide_count,
                        char* multi_byte, int multi_byte_count, const char* default_char,
                        BOOL* used_default_char) {
  if (wide == nullptr || wide_count == 0 || wide_count < -1 || multi_byte_count < 0 ||
      (multi_byte == nullptr && multi_byte_count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Guarded([&] {
    const CodePage* page = ByteCodePage(code_page);
    if (page == nullptr) return 0;
    // UTF-8 has no default character either: nothing lacks a mapping.
    const bool restricted = page->number() == CP_UTF8 || TakesNoFlags(page->number());
    if (restricted && (default_char != nullptr || used_default_char != nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const DWORD allowed = page->number() == CP_UTF8 ? WC_ERR_INVALID_CHARS
                          : restricted              ? 0
                                                    : WC_NO_BEST_FIT_CHARS;
    if ((flags & ~allowed) != 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    CodePage::EncodeOptions options;
    options.best_fit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
    options.policy = flags & WC_ERR_INVALID_CHARS ? BadUnits::kRefuse : BadUnits::kReplace;
    if (default_char != nullptr) {
      const auto first = static_cast<unsigned char>(default_char[0]);
      options.default_char.assign(default_char,
                                  page->IsLeadByte(first) && default_char[1] != '\0' ? 2 : 1);
    }
    const std::size_t length =
        wide_count == -1 ? WideLength(wide) + 1 : static_cast<std::size_t>(wide_count);
    auto encoded = page->Encode(std::u16string_view(wide, length), options);
    if (!encoded) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    if (used_default_char != nullptr) *used_default_char = encoded->used_default ? TRUE : FALSE;
    return Deliver(encoded->bytes, multi_byte, multi_byte_count);
  });
}

BOOL IsValidCodePage(UINT code_page) {
  return Guarded([&] {
    const CodePage* page = code_page == CP_ACP ? nullptr : CodePage::Find(code_page);
    return page != nullptr && !page->is_utf16() ? TRUE : FALSE;
  });
}

BOOL IsDBCSLeadByteEx(UINT code_page, BYTE byte) {
  return Guarded([&] {
    const CodePage* page = ByteCodePage(code_page);
    return page != nullptr && page->IsLeadByte(byte) ? TRUE : FALSE;
  });
}

UINT GetACP() {
  return pellam::kAnsiCodePage;
}
