/*
 * Clears and copies property values, and packs them and property specifiers into VARIANT records
 * for call frames. Pack fills a record's fields in the order of its field table and Unpack reads
 * them by the same indexes, so the table, the count given to PrepareRecord and both functions must
 * change together. Strings are held in CoTaskMem blocks: PropVariantClear frees them, Release for
 * a PROPVARIANT relies on it, and Unpack gives the caller blocks of its own.
 */
#include "platform/storage/prop_variant.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/com/call_frame.h"
#include "platform/com/co_task_mem.h"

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
    // An unknown type may own memory that this code does not know how to free, so the value is
    // left untouched instead of being zeroed.
    default:
      return DISP_E_BADVARTYPE;
  }
  PropVariantInit(value);
  return S_OK;
}

HRESULT PropVariantCopy(PROPVARIANT* to, const PROPVARIANT* from) {
  if (!to || !from) return E_INVALIDARG;
  // Built aside and stored last, so a failed allocation leaves *to as it was. Numbers and null
  // strings are complete after this bitwise copy; other strings need their own block, or clearing
  // both values would free one block twice. Earlier content of *to is overwritten, not freed.
  PROPVARIANT copy = *from;
  if (from->vt == VT_LPSTR && from->pszVal) {
    std::size_t n = std::strlen(from->pszVal) + 1;
    copy.pszVal = static_cast<char*>(CoTaskMemAlloc(n));
    if (!copy.pszVal) return E_OUTOFMEMORY;
    std::memcpy(copy.pszVal, from->pszVal, n);
  } else if (from->vt == VT_LPWSTR && from->pwszVal) {
    copy.pwszVal =
        pellam::TaskStringCopy(from->pwszVal, std::char_traits<OLECHAR>::length(from->pwszVal));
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

namespace pellam {
namespace {

// A PROPSPEC travels as kind, identifier and name; a PROPVARIANT as its
// type and a VARIANT holding the value (an ANSI string as its bytes).
const FieldDescriptor kPropSpecFields[] = {
    {"ulKind", ParamKind::kScalar, VT_UI4},
    {"propid", ParamKind::kScalar, VT_UI4},
    {"lpwstr", ParamKind::kWideString, VT_BSTR},
};
const FieldDescriptor kPropVariantFields[] = {
    {"vt", ParamKind::kScalar, VT_UI2},
    {"value", ParamKind::kVariant, VT_VARIANT},
};

[[noreturn]] void Unsendable() {
  throw std::invalid_argument("a property value of this type cannot be sent");
}

void PutNumber(VARIANT& v, VARTYPE vt, ULONGLONG bits) {
  VariantClear(&v);
  v.vt = vt;
  v.ullVal = bits;
}

// The value's bits when `v` holds the type `vt`; throws otherwise.
ULONGLONG NumberIn(const VARIANT& v, VARTYPE vt) {
  if (v.vt != vt) Unsendable();
  return v.ullVal;
}

}  // namespace
}  // namespace pellam

template <>
const pellam::RecordDescriptor& pellam::RecordDescriptorOf<PROPSPEC>() {
  static const RecordDescriptor descriptor{"PROPSPEC", kPropSpecFields};
  return descriptor;
}

template <>
const pellam::RecordDescriptor& pellam::RecordDescriptorOf<PROPVARIANT>() {
  static const RecordDescriptor descriptor{"PROPVARIANT", kPropVariantFields};
  return descriptor;
}

namespace pellam::records {

void Pack(const PROPSPEC& value, VARIANT& slot) {
  VARIANT* f = PrepareRecord(slot, 3);
  bool named = value.ulKind == PRSPEC_LPWSTR;
  PutNumber(f[0], VT_UI4, value.ulKind);
  PutNumber(f[1], VT_UI4, named ? 0 : value.propid);
  PutWideString(f[2], named ? value.lpwstr : nullptr);
}

void Unpack(VARIANT& slot, PROPSPEC* value) {
  VARIANT* f = RecordFields(slot);
  value->ulKind = f[0].ulVal;
  if (value->ulKind == PRSPEC_LPWSTR) {
    value->lpwstr = TakeTaskStringOut(f[2]);
  } else {
    value->propid = f[1].ulVal;
  }
}

void Release(PROPSPEC* value) {
  // propid shares its storage with lpwstr, so without this check a number would be freed as a
  // pointer.
  if (value->ulKind != PRSPEC_LPWSTR) return;
  CoTaskMemFree(value->lpwstr);
  value->lpwstr = nullptr;
}

void Pack(const PROPVARIANT& value, VARIANT& slot) {
  VARIANT* f = PrepareRecord(slot, 2);
  PutNumber(f[0], VT_UI2, value.vt);
  VARIANT& v = f[1];
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      // The bits are widened without sign extension: a VT_I2 of -1 travels as 0xFFFF, and the cast
      // to USHORT in Unpack restores the same 16 bits.
      PutNumber(v, value.vt, value.uiVal);
      break;
    case VT_I4:
    case VT_UI4:
      PutNumber(v, value.vt, value.ulVal);
      break;
    case VT_I8:
    case VT_UI8:
      PutNumber(v, value.vt, value.uhVal.QuadPart);
      break;
    case VT_FILETIME:
      // Sent as one VT_UI8, while f[0] keeps the real type. The high half is widened before the
      // shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 2 give 4294967298.
      PutNumber(v, VT_UI8,
                ULONGLONG{value.filetime.dwHighDateTime} << 32 | value.filetime.dwLowDateTime);
      break;
    case VT_LPWSTR:
      PutWideString(v, value.pwszVal);
      break;
    case VT_LPSTR:
      // A null string is sent as VT_NULL, for which Unpack leaves pszVal null. Otherwise the bytes
      // go without their terminator, which Unpack adds back.
      if (value.pszVal) {
        PutBuffer(v, VT_UI1, value.pszVal, static_cast<ULONG>(std::strlen(value.pszVal)));
      } else {
        v.vt = VT_NULL;
      }
      break;
    default:
      Unsendable();
  }
}

void Unpack(VARIANT& slot, PROPVARIANT* value) {
  VARIANT* f = RecordFields(slot);
  PROPVARIANT out;
  PropVariantInit(&out);
  out.vt = static_cast<VARTYPE>(f[0].uiVal);
  const VARIANT& v = f[1];
  switch (out.vt) {
    case VT_EMPTY:
    case VT_NULL:
      break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      out.uiVal = static_cast<USHORT>(NumberIn(v, out.vt));
      break;
    case VT_I4:
    case VT_UI4:
      out.ulVal = static_cast<ULONG>(NumberIn(v, out.vt));
      break;
    case VT_I8:
    case VT_UI8:
      out.uhVal.QuadPart = NumberIn(v, out.vt);
      break;
    case VT_FILETIME: {
      ULONGLONG t = NumberIn(v, VT_UI8);
      out.filetime = FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
      break;
    }
    case VT_LPWSTR:
      if (v.vt != VT_NULL && v.vt != VT_BSTR) Unsendable();
      out.pwszVal = TakeTaskStringOut(f[1]);
      break;
    case VT_LPSTR: {
      if (v.vt == VT_NULL) break;
      if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) Unsendable();
      ULONG n = VectorLength(v);
      // Widening before adding one keeps the largest ULONG count from wrapping to 0, which would
      // make the block too small for the copy below.
      out.pszVal = static_cast<char*>(CoTaskMemAlloc(std::size_t{n} + 1));
      if (!out.pszVal) throw std::bad_alloc();
      std::memcpy(out.pszVal, v.parray->pvData, n);
      out.pszVal[n] = 0;
      break;
    }
    default:
      Unsendable();
  }
  *value = out;
}

void Release(PROPVARIANT* value) {
  PropVariantClear(value);
}

}  // namespace pellam::records
