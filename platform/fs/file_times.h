// A file's times as FILETIME values (100-ns ticks since 1601 UTC): reading
// them, and setting the last-access and last-write times.
//
// Stateless; any thread. The creation time is the file system's birth time
// where it records one, else the last-write time; it cannot be set. Times are
// those of the file a symbolic link points to.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/base/win_types.h"

namespace pellam {

struct FileTimes {
  FILETIME creation;
  FILETIME last_access;
  FILETIME last_write;
};

// nullopt when the file cannot be reached.
std::optional<FileTimes> GetFileTimes(const std::filesystem::path& path);
// A null time is left as it is. False when the file cannot be reached or
// changed.
bool SetFileTimes(const std::filesystem::path& path, const FILETIME* last_access,
                  const FILETIME* last_write);

}  // namespace pellam
