#include "platform/com/bstr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/text/utf.h"

namespace {

// Layout: [uint32 byte length][text bytes][three zero bytes]; a BSTR points
// just past the length. The prefix keeps the text 4-byte aligned, which is
// all OLECHAR needs. Three zero bytes, so that a text of odd byte length
// read as NUL-terminated units still meets a whole zero unit in the block.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);
constexpr std::size_t kTerminator = 3;
constexpr UINT kMaxBytes = std::numeric_limits<std::uint32_t>::max() - kPrefix - kTerminator;

char* Block(BSTR s) {
  return reinterpret_cast<char*>(s) - kPrefix;
}

std::uint32_t StoredBytes(BSTR s) {
  std::uint32_t bytes;
  std::memcpy(&bytes, Block(s), sizeof bytes);
  return bytes;
}

// Fills a block of `bytes` bytes of text from `data` (zeroes when null).
BSTR Fill(char* block, const void* data, UINT bytes) {
  std::uint32_t stored = bytes;
  std::memcpy(block, &stored, sizeof stored);
  char* text = block + kPrefix;
  if (data) {
    std::memmove(text, data, bytes);
  } else {
    std::memset(text, 0, bytes);
  }
  std::memset(text + bytes, 0, kTerminator);
  return reinterpret_cast<BSTR>(text);
}

BSTR AllocBytes(const void* data, UINT bytes) {
  if (bytes > kMaxBytes) return nullptr;
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + kTerminator));
  if (!block) return nullptr;
  return Fill(block, data, bytes);
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxBytes / 2) return nullptr;
  return AllocBytes(text, length * 2);
}

BSTR SysAllocStringByteLen(const char* data, UINT bytes) {
  return AllocBytes(data, bytes);
}

INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
  if (!bstr || length > kMaxBytes / 2) return FALSE;
  // A fresh block, so that `text` may point into the old string. A null
  // `text` keeps the old units that still fit.
  BSTR fresh = SysAllocStringLen(text, length);
  if (!fresh) return FALSE;
  if (!text && *bstr) {
    std::memcpy(fresh, *bstr, std::min(length, SysStringLen(*bstr)) * sizeof(OLECHAR));
  }
  SysFreeString(*bstr);
  *bstr = fresh;
  return TRUE;
}

INT SysReAllocString(BSTR* bstr, const OLECHAR* text) {
  if (!bstr) return FALSE;
  const OLECHAR* source = text ? text : u"";
  return SysReAllocStringLen(bstr, source,
                             static_cast<UINT>(std::char_traits<char16_t>::length(source)));
}

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(Block(bstr));
}

UINT SysStringLen(BSTR bstr) {
  return bstr ? StoredBytes(bstr) / 2 : 0;
}

UINT SysStringByteLen(BSTR bstr) {
  return bstr ? StoredBytes(bstr) : 0;
}

namespace pellam {

BSTR AllocBstr(std::u16string_view text) {
  if (text.size() > kMaxBytes / 2) throw std::length_error("string too long for a BSTR");
  BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!s) throw std::bad_alloc();
  return s;
}

HRESULT AnswerBstr(std::u16string_view text, BSTR* out) noexcept {
  if (!out) return E_POINTER;
  *out = text.size() > kMaxBytes / 2
             ? nullptr
             : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT AnswerBstr(std::string_view utf8, BSTR* out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    return AnswerBstr(std::u16string_view(ToUtf16(utf8)), out);
  } catch (...) {  // the replacing conversion fails only for want of memory
    return E_OUTOFMEMORY;
  }
}

BSTR DuplicateBstr(const OLECHAR* s) {
  if (!s) return nullptr;
  BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(s),
                                    SysStringByteLen(const_cast<BSTR>(s)));
  if (!copy) throw std::bad_alloc();
  return copy;
}

}  // namespace pellam
