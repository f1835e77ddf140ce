// SAFEARRAY: multi-dimensional arrays with bounds, as automation passes them.
//
// Elements are scalars, BSTRs, VARIANTs or interface references; the array
// owns its BSTRs, VARIANTs and references. Bounds are given and indexed left
// to right (dimension 1 first); the descriptor keeps them rightmost first as
// the format has it. Access and Lock count locks; a locked array cannot be
// destroyed (DISP_E_ARRAYISLOCKED). Not thread-safe per array. `SafeArray`
// owns an array; `SafeArrayDataLock` holds its data accessed for a scope.
// No records, no resizing.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>

#include "platform/base/hresult.h"
#include "platform/com/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

inline constexpr USHORT FADF_AUTO = 0x0001;
inline constexpr USHORT FADF_STATIC = 0x0002;
inline constexpr USHORT FADF_EMBEDDED = 0x0004;
inline constexpr USHORT FADF_FIXEDSIZE = 0x0010;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  VARTYPE vt;
  // cDims bounds, rightmost dimension first; stored with the descriptor.
  SAFEARRAYBOUND* rgsabound;
};

// Null for an unsupported element type, zero or too many dimensions, or
// when the elements would not fit in memory. Elements start zeroed.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
// Frees the elements and the array; DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
// E_UNEXPECTED when not locked.
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks and returns the data.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
// `dim` counts from 1; DISP_E_BADINDEX outside 1..cDims.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// `indices` holds one index per dimension, dimension 1 first;
// DISP_E_BADINDEX when one is out of bounds.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element);
// Copies the element out: a new BSTR, a VARIANT copy, an added reference.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
// Stores a copy of `value` (for BSTR, interface and VARIANT arrays: the
// BSTR, interface pointer or VARIANT* itself), releasing the old element.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

namespace pellam {

// Owns one SAFEARRAY (possibly null).
class SafeArray {
 public:
  SafeArray() = default;
  // Adopts `array`.
  explicit SafeArray(SAFEARRAY* array) : a_(array) {}
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;
  SafeArray(SafeArray&& other) noexcept : a_(other.Detach()) {}
  SafeArray& operator=(SafeArray&& other) noexcept {
    if (this != &other) {
      Reset();
      a_ = other.Detach();
    }
    return *this;
  }
  ~SafeArray() { Reset(); }

  // A one-dimensional array; throws std::bad_alloc when it cannot be made.
  static SafeArray Vector(VARTYPE vt, ULONG count, LONG lower_bound = 0);

  SAFEARRAY* Get() const { return a_; }
  SAFEARRAY** Receive() {
    Reset();
    return &a_;
  }
  [[nodiscard]] SAFEARRAY* Detach() {
    SAFEARRAY* a = a_;
    a_ = nullptr;
    return a;
  }
  // Destroys the array; a still locked array would be kept, so callers end
  // their data locks first.
  void Reset() {
    if (a_) SafeArrayDestroy(a_);
    a_ = nullptr;
  }
  explicit operator bool() const { return a_ != nullptr; }

 private:
  SAFEARRAY* a_ = nullptr;
};

// Accesses an array's data for a scope. `hr()` reports whether the access
// succeeded; the element accessors must not be used otherwise.
class SafeArrayDataLock {
 public:
  explicit SafeArrayDataLock(SAFEARRAY* array);
  SafeArrayDataLock(const SafeArrayDataLock&) = delete;
  SafeArrayDataLock& operator=(const SafeArrayDataLock&) = delete;
  ~SafeArrayDataLock();

  HRESULT hr() const { return hr_; }
  // The elements of every dimension, as a flat span of T (sizeof(T) must be
  // the element size).
  template <typename T>
  std::span<T> Elements() const {
    if (FAILED(hr_) || sizeof(T) != array_->cbElements) throw std::logic_error("bad array access");
    return {static_cast<T*>(data_), count_};
  }
  std::size_t size() const { return count_; }

 private:
  SAFEARRAY* array_;
  void* data_ = nullptr;
  std::size_t count_ = 0;
  HRESULT hr_;
};

}  // namespace pellam
