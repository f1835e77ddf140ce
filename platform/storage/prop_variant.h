// Property specifiers and values (PROPSPEC, PROPVARIANT): the two records of
// the property-set interfaces whose unions the IDL cannot describe, with
// their helpers and the hand-written packing that carries them in call
// frames (a PROPSPEC as kind, identifier and name; a PROPVARIANT as its type
// plus a VARIANT). Plain data; any thread. Values of types other than those
// PropVariantClear knows cannot cross a process boundary.
#pragma once

#include "platform/com/interface_descriptor.h"
#include "platform/com/variant.h"

using PROPID = ULONG;
using FMTID = GUID;
using REFFMTID = const FMTID&;

inline constexpr ULONG PRSPEC_LPWSTR = 0;
inline constexpr ULONG PRSPEC_PROPID = 1;

struct PROPSPEC {
  ULONG ulKind;
  union {
    PROPID propid;
    LPOLESTR lpwstr;
  };
};

// A property value. Strings (pszVal: UTF-8, the ANSI code page here;
// pwszVal: UTF-16) come from CoTaskMemAlloc; PropVariantClear frees them.
// Plain data like its system namesake: start it with PropVariantInit.
struct PROPVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    SHORT iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    VARIANT_BOOL boolVal;
    FILETIME filetime;
    char* pszVal;
    LPWSTR pwszVal;
    LARGE_INTEGER hVal;
    ULARGE_INTEGER uhVal;
  };
};

void PropVariantInit(PROPVARIANT* value);
HRESULT PropVariantClear(PROPVARIANT* value);
HRESULT PropVariantCopy(PROPVARIANT* to, const PROPVARIANT* from);
HRESULT FreePropVariantArray(ULONG count, PROPVARIANT* values);

namespace pellam::records {
// Packs a copy of `value` into a record slot; throws std::invalid_argument
// for a value type that cannot travel.
void Pack(const PROPSPEC& value, VARIANT& slot);
void Pack(const PROPVARIANT& value, VARIANT& slot);
// Moves a record slot into `value` (strings become the caller's); throws
// std::invalid_argument when the slot holds what the type cannot.
void Unpack(VARIANT& slot, PROPSPEC* value);
void Unpack(VARIANT& slot, PROPVARIANT* value);
// Frees the strings `value` owns.
void Release(PROPSPEC* value);
void Release(PROPVARIANT* value);
}  // namespace pellam::records

template <>
const pellam::RecordDescriptor& pellam::RecordDescriptorOf<PROPSPEC>();
template <>
const pellam::RecordDescriptor& pellam::RecordDescriptorOf<PROPVARIANT>();
