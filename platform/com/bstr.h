// BSTR: length-prefixed UTF-16 strings as automation passes them.
//
// A BSTR points at the first unit; the 32-bit byte length sits just before it
// and a NUL unit just after the text, which may itself hold NULs. A null BSTR
// reads as the empty string everywhere. SysFreeString frees what the Sys*
// calls allocated and nothing else. `Bstr` owns one BSTR. Any thread; one
// string must not be reallocated while another thread reads it.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/base/win_types.h"

using BSTR = OLECHAR*;

// A copy of the NUL-terminated `text` (null gives null).
BSTR SysAllocString(const OLECHAR* text);
// `length` units copied from `text`, or left zeroed when `text` is null.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `bytes` bytes copied from `data` (zeroed when null); an odd byte count is
// kept, so SysStringLen rounds down and SysStringByteLen is exact.
BSTR SysAllocStringByteLen(const char* data, UINT bytes);
// Replaces *bstr by `length` units of `text` (when null: the old units that
// fit, zeroes after them); `text` may point into *bstr. FALSE on a null `bstr` or when memory runs
// out.
INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

namespace pellam {

// A BSTR's text, null as empty.
inline std::u16string_view BstrView(const OLECHAR* bstr) {
  return bstr ? std::u16string_view(bstr, SysStringLen(const_cast<BSTR>(bstr)))
              : std::u16string_view();
}
// A new BSTR holding `text` (never null, even for empty text).
BSTR AllocBstr(std::u16string_view text);
// An exact copy of `s`, odd byte lengths kept; null for null. Throws
// std::bad_alloc.
BSTR DuplicateBstr(const OLECHAR* s);

// Answers a member's BSTR out parameter: E_POINTER for a null `out`; else
// *out receives a new BSTR of `text` (an empty text gives an empty BSTR, never
// a null one) and S_OK, or null and E_OUTOFMEMORY when it cannot be made.
// Throws nothing, for the object boundary. The narrow form reads UTF-8, the
// ANSI code page here; ill-formed bytes become U+FFFD.
[[nodiscard]] HRESULT AnswerBstr(std::u16string_view text, BSTR* out) noexcept;
[[nodiscard]] HRESULT AnswerBstr(std::string_view utf8, BSTR* out) noexcept;

// Owns one BSTR (possibly null).
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text) : s_(AllocBstr(text)) {}
  explicit Bstr(const char16_t* text) : Bstr(std::u16string_view(text ? text : u"")) {}
  Bstr(const Bstr& other) : s_(DuplicateBstr(other.s_)) {}
  Bstr(Bstr&& other) noexcept : s_(other.Detach()) {}
  Bstr& operator=(Bstr other) noexcept {
    Swap(other);
    return *this;
  }
  ~Bstr() { SysFreeString(s_); }

  // Takes ownership of `s`.
  static Bstr Adopt(BSTR s) {
    Bstr b;
    b.s_ = s;
    return b;
  }

  BSTR Get() const { return s_; }
  // For out parameters: frees what is held and returns the slot.
  BSTR* Receive() {
    Reset();
    return &s_;
  }
  [[nodiscard]] BSTR Detach() {
    BSTR s = s_;
    s_ = nullptr;
    return s;
  }
  // A new copy for an out parameter owned by the caller (null stays null).
  BSTR Copy() const { return DuplicateBstr(s_); }
  void Reset() {
    SysFreeString(s_);
    s_ = nullptr;
  }
  void Swap(Bstr& other) noexcept { std::swap(s_, other.s_); }

  bool IsNull() const { return s_ == nullptr; }
  UINT Length() const { return SysStringLen(s_); }
  std::u16string_view view() const { return BstrView(s_); }
  std::u16string str() const { return std::u16string(view()); }

  friend bool operator==(const Bstr& a, const Bstr& b) { return a.view() == b.view(); }

 private:
  BSTR s_ = nullptr;
};

}  // namespace pellam
