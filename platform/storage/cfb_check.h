// Structural check of an MS-CFB file image before libgsf reads it. libgsf
// skips what it cannot follow (looping chains, directory entries seen twice,
// streams longer than their chains) and still reports success, which would
// lose data silently; this check turns such damage into an error.
//
// It walks the header, the DIFAT, every sector chain (each sector owned by at
// most one chain) and the directory tree (each entry reached once), in time
// and memory linear in the file size. Stateless; any thread.
#pragma once

#include <cstddef>
#include <span>

#include "platform/base/win_types.h"

namespace pellam {

// Throws StorageError: STG_E_INVALIDHEADER for header fields outside the
// format, STG_E_DOCFILECORRUPT for damaged structures. Returns the number of
// elements (streams and storages, the root excluded) the directory holds.
std::size_t CheckCompoundFileStructure(std::span<const BYTE> file);

}  // namespace pellam
