// Whole-file reads, and writes and copies that never leave a half-written
// target: the bytes go to a uniquely named temporary file in the target's
// folder, which is flushed to disk and then renamed over the target (or, for a
// copy that must not overwrite, linked to the target name, which fails when
// the name exists). A crash at any point leaves the old file or the new one.
//
// Stateless; any thread. Concurrent writers of one path end with one writer's
// contents. Failures throw std::system_error holding the errno value (e.g.
// ENOENT for a missing folder, EEXIST for an existing copy target, ENOSPC)
// and a message naming the path; the target is then untouched and no
// temporary file is left.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace pellam {

// A new file is this user's alone (0600); a replaced one keeps its own
// permissions. A symbolic link stays a link: the file it points to is replaced.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const BYTE> bytes);
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Whether a written file is flushed to disk before it takes the target's name.
// Without the flush a killed process still leaves the old file or the whole
// new one; only a system crash may lose the new file's bytes.
enum class Flush { kToDisk, kNone };
// The same for bytes that `write` puts into the temporary file's descriptor
// (throwing on failure, which leaves the target untouched).
void WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<void(int fd)>& write, Flush flush);

std::vector<BYTE> ReadWholeFile(const std::filesystem::path& path);

enum class CopyMode { kFailIfExists, kReplace };
// Copies a regular file's bytes, its owner's permissions (the copy is this
// user's alone) and last-write time.
void CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        CopyMode mode);

}  // namespace pellam
