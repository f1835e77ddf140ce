#include "platform/com/variant.h"

#include <new>
#include <stdexcept>

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace {

bool IsScalar(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
    case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

// Whether `vt` (with VT_BYREF taken off) is a type a VARIANT can hold.
bool IsHoldable(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  if (vt & VT_ARRAY) return true;
  if (vt & VT_BYREF)
    return IsScalar(base) || base == VT_BSTR || base == VT_UNKNOWN || base == VT_DISPATCH ||
           base == VT_VARIANT;
  return IsScalar(base) || base == VT_BSTR || base == VT_UNKNOWN || base == VT_DISPATCH ||
         base == VT_CLSID;
}

}  // namespace

void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!IsHoldable(v->vt)) return DISP_E_BADVARTYPE;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      if (v->parray) {
        HRESULT hr = SafeArrayDestroy(v->parray);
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
          if (src->bstrVal) {
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                                 SysStringByteLen(src->bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
          }
          break;
        case VT_UNKNOWN:
          if (src->punkVal) src->punkVal->AddRef();
          break;
        case VT_DISPATCH:
          if (src->pdispVal) src->pdispVal->AddRef();
          break;
        case VT_CLSID:
          copy.puuid = new (std::nothrow) GUID(*src->puuid);
          if (!copy.puuid) return E_OUTOFMEMORY;
          break;
        default:
          break;
      }
    }
  }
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
    value.vt = VT_DECIMAL;
  } else if (vt & VT_ARRAY) {
    value.vt = vt;
    value.parray = *src->pparray;
  } else {
    value.vt = vt;
    switch (vt) {
      case VT_I1:
      case VT_UI1:
        value.bVal = *src->pbVal;
        break;
      case VT_I2:
      case VT_UI2:
      case VT_BOOL:
        value.iVal = *src->piVal;
        break;
      case VT_I4:
      case VT_UI4:
      case VT_INT:
      case VT_UINT:
      case VT_R4:
      case VT_ERROR:
        value.lVal = *src->plVal;
        break;
      case VT_BSTR:
        value.bstrVal = *src->pbstrVal;
        break;
      case VT_UNKNOWN:
        value.punkVal = *src->ppunkVal;
        break;
      case VT_DISPATCH:
        value.pdispVal = *src->ppdispVal;
        break;
      default:  // the 8-byte types
        value.llVal = *src->pllVal;
        break;
    }
  }
  // `value` borrows what src points at; VariantCopy duplicates it.
  VARIANT copy;
  VariantInit(&copy);
  HRESULT hr = VariantCopy(&copy, &value);
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

namespace pellam {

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
