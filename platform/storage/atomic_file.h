// Replacing a file's contents so that a crash at any point leaves either the
// old file or the new one, never a mix: the bytes go to a temporary file in
// the same folder, which is flushed to disk and renamed over the target.
// Any thread; concurrent writers of one path end with one writer's contents.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "platform/base/win_types.h"

namespace pellam {

// Throws StorageError: STG_E_PATHNOTFOUND when the folder is missing,
// STG_E_ACCESSDENIED, STG_E_MEDIUMFULL, or STG_E_WRITEFAULT. On failure the
// target is untouched and the temporary file is removed. A new file gets
// the permissions the umask allows; a replaced one keeps its own. A symbolic
// link stays a link: the file it points to is replaced.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const BYTE> bytes);

// Reads a whole file. Throws StorageError: STG_E_FILENOTFOUND,
// STG_E_ACCESSDENIED or STG_E_READFAULT.
std::vector<BYTE> ReadWholeFile(const std::filesystem::path& path);

}  // namespace pellam
