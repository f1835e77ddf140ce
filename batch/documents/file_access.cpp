/*
 * Wraps POSIX descriptors in owned stdio streams and turns errno failures into the batch
 * exceptions. Both opening functions get a descriptor from open first, because exclusive creation
 * and locking happen there, and then pass it to AttachStream. The caller owns the resulting
 * stream, and CloseFileChecked is the way to learn that the last buffered bytes could not be
 * written.
 */
#include "batch/documents/file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "batch/documents/file_exceptions.h"

namespace pellam::batch {
namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80.
bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Takes over `fd`: the stream owns it on success, and it is closed here on failure. errno is saved
// first because close may change it.
FilePtr AttachStream(int fd, const char* mode, const std::string& name) {
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    ThrowFileError(name, error);
  }
  return FilePtr(file);
}

}  // namespace

void CloseFileChecked(FilePtr file) {
  if (file == nullptr) return;
  // fclose ends the stream even when it fails, so it is released first; otherwise the deleter
  // would close it a second time.
  if (std::fclose(file.release()) == 0) return;
  ThrowFileError(std::string(), errno);
}

std::filesystem::path JoinPath(const std::filesystem::path& folder, std::string_view name) {
  if (folder.empty()) return std::filesystem::path(name);
  return folder / std::filesystem::path(name);
}

// "/a/b.txt" gives "/a/" and "b.txt"; "/a/" gives an empty name. `path` must not view into
// `folder`, which is overwritten before the name is read.
void SplitFolderAndName(std::string_view path, std::string& folder, std::string& name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    folder.clear();
    name.assign(path);
    return;
  }
  folder.assign(path.substr(0, slash + 1));
  name.assign(path.substr(slash + 1));
}

std::string CutToBytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // text[end] is the first byte dropped; while it continues a character, the cut moves back. "aé"
  // (61 C3 A9) cut to 2 bytes steps back from A9 to C3 and leaves "a".
  std::size_t end = max_bytes;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
  return std::string(text.substr(0, end));
}

ReservedFile CreateUniqueOutputFile(const std::filesystem::path& folder, std::string_view base_name,
                                    std::string_view extension, std::size_t max_name_length,
                                    const char* mode) {
  // Guards the unsigned subtraction, which would wrap when the extension is longer than the limit.
  const std::size_t room =
      max_name_length > extension.size() ? max_name_length - extension.size() : 0;
  std::string base(base_name);
  auto try_name = [&](const std::string& name) -> std::optional<ReservedFile> {
    std::filesystem::path path = JoinPath(folder, name + std::string(extension));
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only a name already taken leads to the next number; any other failure ends the search with
      // an exception.
      if (errno == EEXIST) return std::nullopt;
      ThrowFileError(path.string(), errno);
    }
    FilePtr stream = AttachStream(fd, mode, path.string());
    return ReservedFile{std::move(path), std::move(stream)};
  };
  if (auto reserved = try_name(base)) return std::move(*reserved);
  for (int i = 0; i < INT_MAX; ++i) {
    const std::string number = std::to_string(i);
    // With a limit of 12 and ".txt", room is 8: "document" becomes "documen0.txt", and at 10
    // "docume10.txt". The shortened base is kept for later rounds.
    if (base.size() + number.size() > room)
      base = CutToBytes(base, room > number.size() ? room - number.size() : 0);
    if (auto reserved = try_name(base + number)) return std::move(*reserved);
  }
  throw FileNoSpaceError{{FileErrorInfo(std::string(base_name) + std::string(extension), ENOSPC)}};
}

FilePtr OpenInputFile(std::string_view name, const char* mode) {
  std::string_view path = name;
  if (path.starts_with('"')) path.remove_prefix(1);
  if (const std::size_t quote = path.rfind('"'); quote != std::string_view::npos)
    path = path.substr(0, quote);
  const std::string given(name);
  const std::string native(path);
  const std::string_view m(mode);
  const bool writes = m.find_first_of("wa+") != std::string_view::npos;
  int flags = O_CLOEXEC;
  // "r+" opens for both directions but does not create a missing file; only "w" and "a" add
  // O_CREAT.
  if (m.find('+') != std::string_view::npos) {
    flags |= O_RDWR;
  } else {
    flags |= writes ? O_WRONLY : O_RDONLY;
  }
  const bool truncate = m.find('w') != std::string_view::npos;
  if (truncate) flags |= O_CREAT;
  if (m.find('a') != std::string_view::npos) flags |= O_CREAT | O_APPEND;
  const int fd = open(native.c_str(), flags, 0600);
  if (fd < 0) ThrowFileError(given, errno);
  // Truncated only once the lock is ours: a file in use keeps its bytes.
  if (flock(fd, (writes ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 ||
      (truncate && ftruncate(fd, 0) != 0)) {
    const int error = errno;
    close(fd);
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK; as EACCES it is thrown as
    // FileAccessDenied.
    ThrowFileError(given, error == EWOULDBLOCK ? EACCES : error);
  }
  return AttachStream(fd, mode, given);
}

// Measures by seeking to the end and back, so the stream must be seekable; a pipe throws.
long long FileLength(std::FILE* file) {
  const off_t here = ftello(file);
  if (here < 0 || fseeko(file, 0, SEEK_END) != 0) ThrowFileError(std::string(), errno);
  const off_t length = ftello(file);
  if (fseeko(file, here, SEEK_SET) != 0) ThrowFileError(std::string(), errno);
  return length;
}

bool RemoveFile(const std::filesystem::path& path) {
  return unlink(path.c_str()) == 0;
}

}  // namespace pellam::batch
