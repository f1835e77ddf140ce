/*
 * Implements SAFEARRAYs as single zeroed blocks holding descriptor, bounds and elements. The
 * element type in `vt` decides how elements are copied and released: strings are duplicated,
 * interface pointers counted, variants copied as variants, and the rest moved as bytes. Bounds are
 * stored rightmost dimension first, while callers number dimensions from the left, so code that
 * takes a dimension or index turns it round. A nonzero lock count blocks destruction.
 */
#include "platform/com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/com/dispatch.h"

namespace {

// Also sizes the bounds array on SafeArrayCopy's stack, so SafeArrayCreate must keep refusing
// larger dimension counts.
constexpr UINT kMaxDims = 64;

USHORT FeaturesOf(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) f |= FADF_BSTR;
  if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
  if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
  if (vt == VT_VARIANT) f |= FADF_VARIANT;
  return f;
}

// Bounds of 3 and 4 give 12; a dimension of 0 makes the product 0, so loops over the elements do
// nothing. The result fits because SafeArrayCreate checked it.
std::size_t ElementCount(const SAFEARRAY* a) {
  std::size_t n = 1;
  for (USHORT k = 0; k < a->cDims; ++k) n *= a->rgsabound[k].cElements;
  return n;
}

// The descriptor, its bounds and the data live in one block.
std::size_t DataOffset(UINT dims) {
  std::size_t header = sizeof(SAFEARRAY) + dims * sizeof(SAFEARRAYBOUND);
  // Rounds up to a multiple of 16 to align the elements: 56 gives 71 / 16 * 16 = 64, and 64 stays
  // 64.
  return (header + 15) / 16 * 16;
}

// Releases what the elements own and zeroes them.
void ClearElements(SAFEARRAY* a) {
  std::size_t n = ElementCount(a);
  switch (a->vt) {
    case VT_BSTR:
      for (std::size_t k = 0; k < n; ++k) SysFreeString(static_cast<BSTR*>(a->pvData)[k]);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      for (std::size_t k = 0; k < n; ++k) {
        if (IUnknown* p = static_cast<IUnknown**>(a->pvData)[k]) p->Release();
      }
      break;
    case VT_VARIANT:
      for (std::size_t k = 0; k < n; ++k) VariantClear(static_cast<VARIANT*>(a->pvData) + k);
      break;
    default:
      break;
  }
  std::memset(a->pvData, 0, n * a->cbElements);
}

// Copies one element from `from` to `to`, which holds nothing owned.
HRESULT CopyElement(VARTYPE vt, const void* from, void* to, ULONG size) {
  switch (vt) {
    case VT_BSTR:
      try {
        *static_cast<BSTR*>(to) = pellam::DuplicateBstr(*static_cast<const BSTR*>(from));
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      return S_OK;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* p = *static_cast<IUnknown* const*>(from);
      if (p) p->AddRef();
      *static_cast<IUnknown**>(to) = p;
      return S_OK;
    }
    case VT_VARIANT:
      // VariantCopy clears its target first, so raw memory from a caller has to become a valid
      // empty variant before it.
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
      std::memcpy(to, from, size);
      return S_OK;
  }
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  ULONG size = pellam::VarTypeSize(vt);
  if (size == 0 || dims == 0 || dims > kMaxDims || !bounds) return nullptr;
  std::size_t count = 1;
  for (UINT k = 0; k < dims; ++k) {
    ULONG n = bounds[k].cElements;
    // Dividing the limit avoids the overflow that multiplying first could cause, and the n != 0
    // test avoids dividing by zero. Once a dimension is 0, count stays 0 and later ones pass this
    // check.
    if (n != 0 && count > std::numeric_limits<std::size_t>::max() / size / n) return nullptr;
    count *= n;
    // The last index must be representable as a LONG.
    if (n != 0 && static_cast<std::int64_t>(bounds[k].lLbound) + n - 1 > INT32_MAX) return nullptr;
  }
  std::size_t offset = DataOffset(dims);
  if (count * size > std::numeric_limits<std::size_t>::max() - offset) return nullptr;
  // Zeroed memory is a valid initial state for the owning types: null strings, null interface
  // pointers and VT_EMPTY variants, so nothing needs releasing yet.
  void* block = std::calloc(1, offset + count * size);
  if (!block) return nullptr;
  auto* a = static_cast<SAFEARRAY*>(block);
  a->cDims = static_cast<USHORT>(dims);
  a->fFeatures = FeaturesOf(vt);
  a->cbElements = size;
  a->cLocks = 0;
  a->vt = vt;
  a->rgsabound = reinterpret_cast<SAFEARRAYBOUND*>(static_cast<char*>(block) + sizeof(SAFEARRAY));
  // With three dimensions bounds[0], the leftmost, goes to rgsabound[2] and bounds[2] to
  // rgsabound[0].
  for (UINT k = 0; k < dims; ++k) a->rgsabound[dims - 1 - k] = bounds[k];
  a->pvData = static_cast<char*>(block) + offset;
  return a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
  SAFEARRAYBOUND bound{count, lower_bound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  ClearElements(array);
  std::free(array);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  // The lock stays held on success and must be paired with SafeArrayUnaccessData, or
  // SafeArrayDestroy keeps failing.
  HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) return hr;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  return SafeArrayUnlock(array);
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
  return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
  return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  // Dimensions count from 1, the leftmost: in a two-dimensional array dim 1 reads rgsabound[1] and
  // dim 2 rgsabound[0].
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = array->rgsabound[array->cDims - dim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  // Lower bound 5 with 3 elements gives 7; an empty dimension gives one less than its lower bound.
  const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dim];
  *bound = static_cast<LONG>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = array->vt;
  return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element) {
  if (!array || !indices || !element) return E_INVALIDARG;
  // Dimension 1 is the slowest-varying; the rightmost index the fastest.
  std::size_t offset = 0;
  for (USHORT d = 0; d < array->cDims; ++d) {
    const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - 1 - d];
    std::int64_t i = static_cast<std::int64_t>(indices[d]) - b.lLbound;
    if (i < 0 || i >= static_cast<std::int64_t>(b.cElements)) return DISP_E_BADINDEX;
    // For a 2 by 3 array with lower bounds 0, indices {1, 2} give 0 * 2 + 1 = 1, then 1 * 3 + 2 =
    // 5, the last of six elements.
    offset = offset * b.cElements + static_cast<std::size_t>(i);
  }
  *element = static_cast<char*>(array->pvData) + offset * array->cbElements;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value) {
  if (!value) return E_INVALIDARG;
  void* element = nullptr;
  HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
  if (FAILED(hr)) return hr;
  // The target is overwritten without releasing what it held; the caller then owns the copied
  // string, reference or variant.
  return CopyElement(array->vt, element, value, array->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) {
  if (!array) return E_INVALIDARG;
  void* element = nullptr;
  HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
  if (FAILED(hr)) return hr;
  // For strings and interfaces `value` is the pointer itself; for the other types it is the
  // address of the value and must not be null.
  switch (array->vt) {
    case VT_BSTR: {
      BSTR copy = nullptr;
      // &value presents the BSTR as an element holding it, the form CopyElement reads. Copying
      // before the free keeps the old element on failure and lets the element's own string be put
      // back.
      hr = CopyElement(VT_BSTR, &value, &copy, sizeof copy);
      if (FAILED(hr)) return hr;
      SysFreeString(*static_cast<BSTR*>(element));
      *static_cast<BSTR*>(element) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* p = static_cast<IUnknown*>(const_cast<void*>(value));
      // Counted before the old reference is dropped, so that storing the pointer already there
      // cannot destroy the object in between.
      if (p) p->AddRef();
      if (IUnknown* old = *static_cast<IUnknown**>(element)) old->Release();
      *static_cast<IUnknown**>(element) = p;
      return S_OK;
    }
    case VT_VARIANT:
      if (!value) return E_INVALIDARG;
      return VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(value));
    default:
      if (!value) return E_INVALIDARG;
      std::memcpy(element, value, array->cbElements);
      return S_OK;
  }
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!array) return S_OK;
  SAFEARRAYBOUND bounds[kMaxDims];
  // SafeArrayCreate reverses its bounds, so they are turned back to leftmost first here.
  for (USHORT d = 0; d < array->cDims; ++d) bounds[d] = array->rgsabound[array->cDims - 1 - d];
  pellam::SafeArray out(SafeArrayCreate(array->vt, array->cDims, bounds));
  if (!out) return E_OUTOFMEMORY;
  std::size_t n = ElementCount(array);
  for (std::size_t k = 0; k < n; ++k) {
    HRESULT hr = CopyElement(array->vt, static_cast<char*>(array->pvData) + k * array->cbElements,
                             static_cast<char*>(out.Get()->pvData) + k * array->cbElements,
                             array->cbElements);
    // Elements not yet copied are still zero, so a partial copy can be destroyed like a full one.
    if (FAILED(hr)) return hr;
  }
  *copy = out.Detach();
  return S_OK;
}

namespace pellam {

SafeArray SafeArray::Vector(VARTYPE vt, ULONG count, LONG lower_bound) {
  SafeArray a(SafeArrayCreateVector(vt, lower_bound, count));
  if (!a) throw std::bad_alloc();
  return a;
}

SafeArrayDataLock::SafeArrayDataLock(SAFEARRAY* array) : array_(array) {
  hr_ = SafeArrayAccessData(array, &data_);
  if (SUCCEEDED(hr_)) count_ = ElementCount(array);
}

SafeArrayDataLock::~SafeArrayDataLock() {
  // Unlocks only what the constructor locked; otherwise another holder's lock would be dropped.
  if (SUCCEEDED(hr_)) SafeArrayUnaccessData(array_);
}

}  // namespace pellam
