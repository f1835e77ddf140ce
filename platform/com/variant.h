// VARIANT: the self-describing value automation passes around.
//
// Type codes and member names are the usual ones. A VARIANT owns what it
// holds unless VT_BYREF is set: a BSTR, a counted interface reference, a
// SAFEARRAY, or (VT_CLSID, used in call frames) a GUID. VariantClear releases
// it; VariantCopy duplicates it (new BSTR, AddRef, deep array copy). Not
// thread-safe per value. `Variant` owns one VARIANT.
//
// VariantChangeType follows the usual coercion rules between the numeric
// types, BOOL, BSTR, ERROR, DATE, CY and DECIMAL; text uses the invariant
// English format ("1.5", "1E+20", "12/17/2026 3:04:05 PM"). Out of range gives
// DISP_E_OVERFLOW, unparsable text or an impossible pair DISP_E_TYPEMISMATCH.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/base/guid.h"
#include "platform/base/hresult.h"
#include "platform/com/bstr.h"

using CHAR = char;
using FLOAT = float;
using DOUBLE = double;

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_CARRAY = 28,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_RECORD = 36,
  VT_FILETIME = 64,
  VT_BLOB = 65,
  VT_CLSID = 72,
  VT_VECTOR = 0x1000,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0fff,
};

// The DECIMAL overlays the whole VARIANT, its reserved word sharing the
// place of `vt`: set decVal first, then vt.
struct VARIANT {
  union {
    struct {
      VARTYPE vt;
      WORD wReserved1;
      WORD wReserved2;
      WORD wReserved3;
      union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        GUID* puuid;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL* pdecVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
      };
    };
    DECIMAL decVal;
  };
};
using VARIANTARG = VARIANT;
static_assert(offsetof(VARIANT, vt) == 0 && offsetof(VARIANT, lVal) == 8);

// VariantChangeType flags.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;

void VariantInit(VARIANT* v);
// Releases what `v` owns and leaves it VT_EMPTY; DISP_E_BADVARTYPE for a type
// it cannot hold (the value is then left as it was).
HRESULT VariantClear(VARIANT* v);
// Clears `dest`, then makes it a deep copy of `src` (byref stays byref).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a byref source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts `src` (byref followed) to type `vt` into `dest`; `dest` may be
// `src`. On failure `dest` is unchanged.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
// The locale is accepted for compatibility; every locale formats as English.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

namespace pellam {

// Bytes a value of type `vt` takes in an array or behind a VT_BYREF
// pointer: numbers, BOOL, ERROR, DATE, CY, DECIMAL, BSTR, interfaces and
// VARIANT; 0 for any other type.
UINT VarTypeSize(VARTYPE vt);

// Owns one VARIANT. Copying deep-copies (throws std::bad_alloc or
// std::runtime_error when the value cannot be copied).
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  explicit Variant(LONG value);
  explicit Variant(double value);
  // VT_BOOL: VARIANT_TRUE or VARIANT_FALSE.
  explicit Variant(bool value);
  explicit Variant(std::u16string_view text);
  explicit Variant(const char16_t* text) : Variant(std::u16string_view(text)) {}
  // Counted references (null allowed).
  explicit Variant(IDispatch* object);
  explicit Variant(IUnknown* object);
  // A deep copy of `v`.
  explicit Variant(const VARIANT& v);
  Variant(const Variant& other) : Variant(other.v_) {}
  Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  Variant& operator=(Variant other) noexcept {
    Swap(other);
    return *this;
  }
  ~Variant() { VariantClear(&v_); }

  // Takes ownership of `v`'s contents and leaves it VT_EMPTY.
  static Variant Adopt(VARIANT* v) {
    Variant out;
    out.v_ = *v;
    VariantInit(v);
    return out;
  }

  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }
  VARIANT& operator*() { return v_; }
  const VARIANT& operator*() const { return v_; }
  VARIANT* operator->() { return &v_; }
  const VARIANT* operator->() const { return &v_; }
  // Clears the value and returns it for an out parameter.
  VARIANT* Receive() {
    VariantClear(&v_);
    return &v_;
  }
  // Moves the value into `dest` (which must hold nothing owned).
  void Detach(VARIANT* dest) {
    *dest = v_;
    VariantInit(&v_);
  }
  void Clear() { VariantClear(&v_); }
  void Swap(Variant& other) noexcept { std::swap(v_, other.v_); }

  VARTYPE vt() const { return v_.vt; }
  // Converts in place; unchanged on failure.
  [[nodiscard]] HRESULT ChangeType(VARTYPE vt, USHORT flags = 0) {
    return VariantChangeType(&v_, &v_, flags, vt);
  }

 private:
  VARIANT v_;
};

}  // namespace pellam
