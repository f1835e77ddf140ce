// IStream over a file on disk, as SHCreateStreamOnFileEx gives. Reads and
// writes go straight to the file; Commit flushes it to disk. Clones share the
// open file and keep their own seek pointer. Free-threaded: reads and writes
// are positioned, and a mutex guards each stream's seek pointer.
#pragma once

#include "platform/storage/storage.h"

// Opens (or with `create`, makes) a file as a stream. `mode`: STGM_READ,
// STGM_WRITE or STGM_READWRITE, share flags (accepted, not enforced), and
// STGM_CREATE to truncate or make the file; with `create` and without
// STGM_CREATE an existing file is an error. `attributes` is ignored and
// `template_stream` must be null. Errors are Win32 codes as HRESULTs
// (file not found, path not found, access denied, file exists).
HRESULT SHCreateStreamOnFileEx(const WCHAR* file, DWORD mode, DWORD attributes, BOOL create,
                               IStream* template_stream, IStream** stream);
