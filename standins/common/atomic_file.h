// Whole-file reads and atomic whole-file writes for the stand-ins' data files.
//
// A write goes to a temporary file beside the target, is flushed to disk and
// then renamed over the target, so a crash leaves either the old or the new
// file, never a half-written one. Stateless; any thread, but two writers of one
// file must be serialised by their caller.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellam::standins {

// The file's bytes, or nullopt when it does not exist, is not a regular file
// or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces `path` with `bytes` atomically. Throws SdkError(kFileError) on
// failure; the old file is then unchanged and no temporary file is left.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pellam::standins
