// Reading and saving a compound file's bytes as a whole: the platform's
// atomic file operations, with their failures turned into the storage
// HRESULTs that the interfaces return.
//
// Stateless; any thread. Saving replaces the file atomically (see
// platform/fs/atomic_file.h); a failed save leaves the old file.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/storage/compound_file.h"

namespace pellam {

// Throws StorageError: STG_E_PATHNOTFOUND when the folder is missing,
// STG_E_ACCESSDENIED, STG_E_MEDIUMFULL, or STG_E_WRITEFAULT.
void SaveDocumentFile(const std::filesystem::path& path, std::span<const BYTE> bytes);
// Serialises `root` straight into the temporary file, which is renamed over
// `path` without a flush to disk (Flush::kNone). The same errors, and
// WriteCompoundFile's.
void SaveDocumentFileUnflushed(const std::filesystem::path& path, const Element& root,
                               CfbVersion version);
// The same for a file of streams only (see StreamPieces).
void SaveDocumentFileUnflushed(const std::filesystem::path& path,
                               std::span<const StreamPieces> streams, CfbVersion version);

// Throws StorageError: STG_E_FILENOTFOUND, STG_E_ACCESSDENIED or
// STG_E_READFAULT.
std::vector<BYTE> LoadDocumentFile(const std::filesystem::path& path);

}  // namespace pellam
