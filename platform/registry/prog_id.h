// The programmatic identifier of a class, read from HKEY_CLASSES_ROOT
// (CLSID\{clsid}\ProgID). The opposite look-up, CLSIDFromProgID, belongs to
// the object transport. Any thread.
#pragma once

#include "platform/base/guid.h"
#include "platform/base/hresult.h"
#include "platform/base/win_types.h"

// S_OK with a CoTaskMem string the caller frees; REGDB_E_CLASSNOTREG when the
// class or its ProgID is not registered; E_INVALIDARG for a null `progid`;
// E_OUTOFMEMORY.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid);
