/*
 * Replaces a file so that readers see either the old content or the new, and reads whole files
 * into memory. A write goes to a temporary file in the target's folder, is flushed, and is then
 * renamed over the target; a failure before the rename removes the temporary and leaves the target
 * as it was. Errors are thrown as StorageError with a storage HRESULT and the system's message.
 */
#include "platform/storage/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "platform/storage/storage_error.h"

namespace pellam {
namespace {

// Sole owner of a descriptor; -1 means it holds none.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Takes the error number as an argument because building the message could change errno. Codes not
// listed become STG_E_WRITEFAULT.
[[noreturn]] void Fail(int err, const std::filesystem::path& path, const char* doing) {
  HRESULT hr = STG_E_WRITEFAULT;
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      hr = STG_E_PATHNOTFOUND;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      hr = STG_E_ACCESSDENIED;
      break;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      hr = STG_E_MEDIUMFULL;
      break;
  }
  throw StorageError(
      hr, std::string("cannot ") + doing + " " + path.string() + ": " + std::strerror(err));
}

// Creates a new, uniquely named file beside `path`; the umask applies to it
// as to any new file.
Fd CreateTemporary(const std::filesystem::path& folder, const std::filesystem::path& path,
                   std::string& temp) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    std::string suffix;
    // Turns 32 random bits into eight hex digits, lowest four bits first: 0x1234abcd gives
    // "dcba4321".
    for (std::uint32_t r = random(), i = 0; i < 8; ++i, r >>= 4) suffix += kHex[r & 15];
    temp = (folder / ("." + path.filename().string() + "." + suffix)).string();
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() >= 0) return fd;
    // Only a name already taken is retried, for at most 101 attempts; O_EXCL ensures that an
    // existing file is never opened.
    if (errno != EEXIST || attempt == 100) Fail(errno, path, "create a temporary file for");
  }
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& link_or_path, std::span<const BYTE> bytes) {
  // Through a symbolic link, the file it points to is replaced, not the link.
  std::error_code no_link;
  std::filesystem::path path = std::filesystem::is_symlink(link_or_path, no_link)
                                   ? std::filesystem::canonical(link_or_path, no_link)
                                   : link_or_path;
  if (no_link) path = link_or_path;
  // A bare file name has no parent path, so the current folder is used. The temporary must share
  // the target's folder because rename does not work across file systems.
  std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::string temp;
  Fd fd = CreateTemporary(folder, path, temp);
  try {
    struct stat old {};
    // An existing target passes its permission bits on to the replacement; a new file keeps those
    // left by the umask.
    if (::stat(path.c_str(), &old) == 0 && ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
      Fail(errno, path, "set the permissions of");
    }
    // A write may take only part of the data, so the loop continues from `done`.
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno, path, "write");
      done += static_cast<std::size_t>(n);
    }
    // The data has to reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (::fsync(fd.get()) != 0) Fail(errno, path, "flush");
    // Released first, so that the destructor does not close the same number again if this fails.
    if (::close(fd.release()) != 0) Fail(errno, path, "close");
    if (::rename(temp.c_str(), path.c_str()) != 0) Fail(errno, path, "replace");
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // Make the rename itself durable.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The result is ignored because the file has already been replaced by now.
  if (dir.get() >= 0) ::fsync(dir.get());
}

std::vector<BYTE> ReadWholeFile(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    int err = errno;
    HRESULT hr = err == ENOENT || err == ENOTDIR ? STG_E_FILENOTFOUND
                 : err == EACCES || err == EPERM ? STG_E_ACCESSDENIED
                                                 : STG_E_READFAULT;
    throw StorageError(hr, "cannot open " + path.string() + ": " + std::strerror(err));
  }
  std::vector<BYTE> bytes;
  struct stat info {};
  // The size only saves reallocations. The loop reads until end of file, so a file that grows or
  // reports size 0 is still read in full.
  if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  BYTE buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw StorageError(STG_E_READFAULT,
                         "cannot read " + path.string() + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

}  // namespace pellam
