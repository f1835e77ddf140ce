#include <cstring>

#include "platform/storage/co_task_mem.h"
#include "platform/storage/property_interfaces.h"

void PropVariantInit(PROPVARIANT* value) {
  std::memset(value, 0, sizeof *value);
}

HRESULT PropVariantClear(PROPVARIANT* value) {
  if (!value) return S_OK;
  switch (value->vt) {
    case VT_LPSTR:
      CoTaskMemFree(value->pszVal);
      break;
    case VT_LPWSTR:
      CoTaskMemFree(value->pwszVal);
      break;
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_BOOL:
    case VT_FILETIME:
    case VT_I8:
    case VT_UI8:
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  PropVariantInit(value);
  return S_OK;
}

HRESULT PropVariantCopy(PROPVARIANT* to, const PROPVARIANT* from) {
  if (!to || !from) return E_INVALIDARG;
  PROPVARIANT copy = *from;
  if (from->vt == VT_LPSTR && from->pszVal) {
    std::size_t n = std::strlen(from->pszVal) + 1;
    copy.pszVal = static_cast<char*>(CoTaskMemAlloc(n));
    if (!copy.pszVal) return E_OUTOFMEMORY;
    std::memcpy(copy.pszVal, from->pszVal, n);
  } else if (from->vt == VT_LPWSTR && from->pwszVal) {
    copy.pwszVal = pellam::CoTaskMemString(from->pwszVal);
    if (!copy.pwszVal) return E_OUTOFMEMORY;
  }
  *to = copy;
  return S_OK;
}

HRESULT FreePropVariantArray(ULONG count, PROPVARIANT* values) {
  if (!values && count) return E_INVALIDARG;
  for (ULONG i = 0; i < count; ++i) PropVariantClear(&values[i]);
  return S_OK;
}
