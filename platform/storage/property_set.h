// The serialised form of a simple property set (one section), as stored in
// a stream such as "\005SummaryInformation". Sets are always written with
// code page 1200 (UTF-16); reading also takes UTF-8 and other code pages
// (strings that are not UTF-8 there are read byte for byte as Latin-1).
// Properties of types this layer does not interpret are kept byte for byte.
// Value types; no shared state.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace pellam {

struct PropertyValue {
  VARTYPE vt = VT_EMPTY;
  std::uint64_t scalar = 0;  // VT_I2, VT_I4, VT_UI4, VT_BOOL; VT_FILETIME as 64 bits
  std::u16string text;       // VT_LPSTR and VT_LPWSTR
  std::vector<BYTE> raw;     // any other type: its bytes after the type word
};

struct PropertySet {
  FMTID fmtid{};
  CLSID clsid{};
  std::map<PROPID, PropertyValue> properties;  // never PID_CODEPAGE
};

// Parses the section for `fmtid`. Throws StorageError: STG_E_INVALIDHEADER
// for a stream that is not a property set, STG_E_FILENOTFOUND when it has no
// such section, STG_E_DOCFILECORRUPT for offsets or sizes outside it.
PropertySet ParsePropertySet(std::span<const BYTE> bytes, REFFMTID fmtid);

std::vector<BYTE> SerializePropertySet(const PropertySet& set);

}  // namespace pellam
