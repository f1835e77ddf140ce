/*
 * Keeps the ownership rules of a VARIANT, whose tag decides what its union owns: an array, a BSTR,
 * an interface reference, a GUID, or nothing under VT_BYREF. VariantClear releases by that tag and
 * VariantCopy duplicates by it, while VariantCopyInd first builds a borrowed by-value VARIANT from
 * a reference and hands it to VariantCopy. Both copies finish the duplicate before clearing the
 * destination, so a failed duplication leaves the destination as it was.
 */
#include "platform/com/variant.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace {

// Whether a VARIANT can hold type `vt`.
bool IsHoldable(VARTYPE vt) {
  // Refuses flag bits other than array and by-reference, such as VT_VECTOR.
  if (vt & ~(VT_ARRAY | VT_BYREF | VT_TYPEMASK)) return false;
  if (vt & VT_ARRAY) return true;
  // VT_VARIANT is allowed by reference but not by value, as a VARIANT does not fit in its own
  // union.
  if (vt & VT_BYREF) return pellam::VarTypeSize(vt & VT_TYPEMASK) != 0;
  return vt == VT_EMPTY || vt == VT_NULL || vt == VT_CLSID ||
         (vt != VT_VARIANT && pellam::VarTypeSize(vt) != 0);
}

}  // namespace

void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // The union is looked at only under a tag that is understood; otherwise nothing is freed and `v`
  // stays unchanged.
  if (!IsHoldable(v->vt)) return DISP_E_BADVARTYPE;
  // What a VT_BYREF value points at belongs to someone else, so only the VARIANT itself is reset.
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      if (v->parray) {
        HRESULT hr = SafeArrayDestroy(v->parray);
        // An array that cannot be destroyed, for instance because it is locked, stays in `v`.
        if (FAILED(hr)) return hr;
      }
    } else {
      switch (v->vt) {
        case VT_BSTR:
          SysFreeString(v->bstrVal);
          break;
        case VT_UNKNOWN:
          if (v->punkVal) v->punkVal->Release();
          break;
        case VT_DISPATCH:
          if (v->pdispVal) v->pdispVal->Release();
          break;
        case VT_CLSID:
          delete v->puuid;
          break;
        default:
          break;
      }
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsHoldable(src->vt)) return DISP_E_BADVARTYPE;
  if (dest == src) return S_OK;
  // For scalars and by-reference values this bitwise copy is the whole job. The branches below
  // replace each owned pointer with a duplicate or add the reference that the copy will hold.
  VARIANT copy = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      copy.parray = nullptr;
      if (src->parray) {
        HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
        if (FAILED(hr)) return hr;
      }
    } else {
      switch (src->vt) {
        case VT_BSTR:
          try {
            copy.bstrVal = pellam::DuplicateBstr(src->bstrVal);
          } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
          }
          break;
        case VT_UNKNOWN:
          if (src->punkVal) src->punkVal->AddRef();
          break;
        case VT_DISPATCH:
          if (src->pdispVal) src->pdispVal->AddRef();
          break;
        case VT_CLSID:
          // A null GUID (an absent optional one) copies as null.
          if (!src->puuid) break;
          copy.puuid = new (std::nothrow) GUID(*src->puuid);
          if (!copy.puuid) return E_OUTOFMEMORY;
          break;
        default:
          break;
      }
    }
  }
  // `dest` is cleared only now because `src` may lie inside something `dest` owns, such as an
  // element of its array, and would be freed before it was copied.
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (!IsHoldable(src->vt)) return DISP_E_BADVARTYPE;
  if (!src->byref) return E_INVALIDARG;
  VARTYPE vt = src->vt & ~VT_BYREF;
  VARIANT value;
  VariantInit(&value);
  if (vt == VT_VARIANT) {
    const VARIANT* inner = src->pvarVal;
    if (inner->vt & VT_BYREF) return E_INVALIDARG;  // one level only
    value = *inner;
  } else if (vt == VT_DECIMAL) {
    value.decVal = *src->pdecVal;
    // Set after decVal, whose assignment overwrites the tag.
    value.vt = VT_DECIMAL;
  } else if (vt & VT_ARRAY) {
    value.vt = vt;
    value.parray = *src->pparray;
  } else {
    value.vt = vt;
    // VARIANT, DECIMAL and arrays are handled above, so the size here is 1 to 8 bytes and fits
    // llVal. A VT_I2 copies 2 bytes and leaves the rest zero from VariantInit.
    std::memcpy(&value.llVal, src->byref, pellam::VarTypeSize(vt));
  }
  // `value` borrows what src points at; VariantCopy duplicates it.
  VARIANT copy;
  VariantInit(&copy);
  HRESULT hr = VariantCopy(&copy, &value);
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    // The duplicate was not handed over, so it is released here.
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

namespace pellam {

UINT VarTypeSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_DECIMAL:
      return sizeof(DECIMAL);
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(IUnknown*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    // VT_EMPTY, VT_NULL and VT_CLSID get 0 just as unknown types do, so code that accepts them has
    // to test for them by name.
    default:
      return 0;
  }
}

Variant::Variant(LONG value) : Variant() {
  v_.vt = VT_I4;
  v_.lVal = value;
}

Variant::Variant(double value) : Variant() {
  v_.vt = VT_R8;
  v_.dblVal = value;
}

Variant::Variant(bool value) : Variant() {
  v_.vt = VT_BOOL;
  v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(std::u16string_view text) : Variant() {
  // Allocated before the tag is set. The delegated constructor has already finished, so a throw
  // here runs the destructor, which must find VT_EMPTY and not a VT_BSTR without its string.
  v_.bstrVal = AllocBstr(text);
  v_.vt = VT_BSTR;
}

Variant::Variant(IDispatch* object) : Variant() {
  v_.vt = VT_DISPATCH;
  v_.pdispVal = object;
  if (object) object->AddRef();
}

Variant::Variant(IUnknown* object) : Variant() {
  v_.vt = VT_UNKNOWN;
  v_.punkVal = object;
  if (object) object->AddRef();
}

Variant::Variant(const VARIANT& v) : Variant() {
  HRESULT hr = VariantCopy(&v_, &v);
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  if (FAILED(hr)) throw std::runtime_error("VARIANT cannot be copied");
}

}  // namespace pellam
