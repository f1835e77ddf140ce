// Property sets kept in a stream of any IStorage (ours or a proxy): the
// summary-information set, in the stream "\005SummaryInformation". Other
// format identifiers are not supported. Values are typed as the summary
// information needs: VT_LPSTR (UTF-8 here), VT_LPWSTR, VT_I2, VT_I4, VT_UI4,
// VT_BOOL and VT_FILETIME; properties of other types found in a file are
// kept as they are but read as VT_EMPTY. Names (PRSPEC_LPWSTR) are not
// supported. Changes reach the stream on Commit and, unless opened
// STGM_TRANSACTED, on the final Release.
//
// Threading: free-threaded; members lock the object's own mutex.
#pragma once

#include "platform/storage/storage.h"

namespace pellam {

// IPropertySetStorage::Create and Open over `storage`.
HRESULT CreatePropertyStorage(IStorage* storage, REFFMTID fmtid, const CLSID* clsid, DWORD flags,
                              DWORD mode, IPropertyStorage** property_storage);
HRESULT OpenPropertyStorage(IStorage* storage, REFFMTID fmtid, DWORD mode,
                            IPropertyStorage** property_storage);
HRESULT DeletePropertyStorage(IStorage* storage, REFFMTID fmtid);
HRESULT EnumPropertyStorages(IStorage* storage, IEnumSTATPROPSETSTG** sets);

}  // namespace pellam
