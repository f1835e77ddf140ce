// File access shared by every reader and writer of the batch translator:
// joining and splitting paths, reserving an output file that never replaces
// an existing one, opening an input file, the file length. Paths are native
// (UTF-8); nothing is held in fixed buffers, so an over-long name reaches the
// system whole and fails there with ENAMETOOLONG instead of naming a shorter,
// different file. Failures throw the exceptions of file_exceptions.h.
//
// Stateless; any thread. Not guaranteed: another process that does not lock
// the file may still write it while a stream of ours is open (the locks taken
// by OpenInputFile are advisory, seen by the suite's own programs only).
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace pellam::batch {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
// A stream closed (unchecked) when dropped; CloseFileChecked closes it
// reporting failures.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Closes `file`; a failure throws FileNoSpaceError on ENOSPC, else the file
// error of its errno (without a name).
void CloseFileChecked(FilePtr file);

// `folder` and `name` joined with one separator; an empty folder gives `name`.
std::filesystem::path JoinPath(const std::filesystem::path& folder, std::string_view name);
// The folder (up to and including the last separator) and the name after it;
// without a separator the folder is empty and the name the whole path.
void SplitFolderAndName(std::string_view path, std::string& folder, std::string& name);

// `text` cut to at most `max_bytes` bytes without splitting a UTF-8 character.
std::string CutToBytes(std::string_view text, std::size_t max_bytes);

struct ReservedFile {
  std::filesystem::path path;
  FilePtr stream;
};
// Creates a new file in `folder` (which must exist) named base name +
// extension, or on a clash base name + 0, 1, 2 ... + extension; lengths count
// bytes. Numbered names whose base and number exceed `max_name_length` minus
// the extension's length get their base cut (at a character boundary). The
// file is created exclusively (O_EXCL), so no existing file is ever replaced.
// Throws the file error of the failure with the path tried.
ReservedFile CreateUniqueOutputFile(const std::filesystem::path& folder, std::string_view base_name,
                                    std::string_view extension, std::size_t max_name_length,
                                    const char* mode);

// Opens an input (or output) file given as the user wrote it: a leading
// double quote is skipped and the name is cut at its last double quote.
// Reading modes take a shared lock, modes with "w", "a" or "+" an exclusive
// one; a lock held elsewhere fails with FileAccessDenied. Other failures throw
// the file error of errno with the name as given.
FilePtr OpenInputFile(std::string_view name, const char* mode);

// The stream's length in bytes; its position is kept.
long long FileLength(std::FILE* file);

// Deletes a file; false when it cannot be deleted.
bool RemoveFile(const std::filesystem::path& path);

}  // namespace pellam::batch
