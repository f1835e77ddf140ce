// Compound files on disk: creating, opening and recognising them. The whole
// file is read into memory when opened; a storage opened for writing writes
// a new file (temporary name, fsync, rename; no fsync for the files of
// CreateDocfileOnCommit) on Commit of its root and, in
// direct mode, when its last object is released, so a crash never leaves a
// half-written file. Share modes are checked for validity but not enforced
// between processes. Any thread.
#pragma once

#include <filesystem>

#include "platform/storage/compound_file.h"
#include "platform/storage/storage.h"

// Creates a version-3 compound file. `mode` needs STGM_WRITE or
// STGM_READWRITE; an existing file is replaced only with STGM_CREATE (else
// STG_E_FILEALREADYEXISTS). A null name makes a temporary file that goes
// away on release.
HRESULT StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD reserved, IStorage** storage);

// Opens a compound file. STG_E_FILENOTFOUND when it is missing,
// STG_E_FILEALREADYEXISTS when it is not a compound file, STG_E_INVALIDHEADER
// or STG_E_DOCFILECORRUPT when it is damaged. `priority` and `exclude` must
// be null.
HRESULT StgOpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                       DWORD reserved, IStorage** storage);

// S_OK when the file starts like a compound file, S_FALSE when it does not,
// STG_E_FILENOTFOUND when it cannot be read.
HRESULT StgIsStorageFile(const OLECHAR* name);

namespace pellam {

// StgCreateDocfile with a choice of format version.
HRESULT CreateDocfile(const std::filesystem::path& path, DWORD mode, CfbVersion version,
                      IStorage** storage);
// The same for a transacted storage whose file is written once, whole, at
// the root's first Commit, not also when it is created: until then nothing
// is written at `path` (a file already there stays as it was), and a
// storage released without a commit leaves nothing. Commits serialise
// straight into the temporary file and rename it without a flush to disk:
// a killed process leaves the old file or the whole new one, a system crash
// may lose the new one's bytes. A folder that cannot be
// written is found at the commit. STG_E_INVALIDFLAG without STGM_TRANSACTED
// or with STGM_DELETEONRELEASE.
HRESULT CreateDocfileOnCommit(const std::filesystem::path& path, DWORD mode, CfbVersion version,
                              IStorage** storage);

}  // namespace pellam
