/*
 * Reads whole files, and writes or copies files by way of a temporary one beside the target. A
 * writer settles the target path, creates a TemporaryFile, fills its descriptor and calls Commit,
 * which gives the finished file the target's name. An exception before that point unwinds through
 * the TemporaryFile destructor, which unlinks the temporary name. The byte and text overloads of
 * WriteFileAtomically both end in the callback overload.
 */
#include "platform/fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "platform/base/unique_fd.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

// The error number is an argument so that errno is read at the call, before building the message
// can change it.
[[noreturn]] void Fail(int err, const fs::path& path, const char* doing) {
  throw std::system_error(err, std::generic_category(),
                          std::string("cannot ") + doing + " " + path.string());
}

void WriteAll(int fd, std::span<const BYTE> bytes, const fs::path& path) {
  for (std::size_t done = 0; done < bytes.size();) {
    // A write may take fewer bytes than offered: if 60 of 100 are taken, the next round offers the
    // 40 from offset 60. An interrupted call is simply repeated.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, path, "write");
    done += static_cast<std::size_t>(n);
  }
}

// A new, uniquely named file beside the target, removed again unless
// committed. Only this user may open it.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) : target_(target) {
    folder_ = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
      std::string suffix;
      // One 32-bit draw gives eight hex digits, lowest first: 0x1234abcd becomes "dcba4321".
      for (std::uint32_t r = random(), i = 0; i < 8; ++i, r >>= 4) suffix += kHex[r & 15];
      // For "a.txt" this gives a name like ".a.txt.dcba4321". Staying in the target's folder
      // matters because rename and link do not work across file systems.
      path_ = folder_ / ("." + target.filename().string() + "." + suffix);
      // O_EXCL makes the open fail on a name already in use, so two writers never share a
      // temporary file.
      fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (fd_) return;
      // Only a name collision is retried, with up to 101 names tried (attempts 0 to 100); another
      // error fails at once.
      if (errno != EEXIST || attempt == 100) Fail(errno, target, "create a temporary file for");
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    // After a commit by link, `committed_` is still false, so the temporary name goes and the
    // target name remains.
    if (!committed_) ::unlink(path_.c_str());
  }

  int fd() const { return fd_.get(); }

  // Flushes (unless told not to) and closes the file, then gives it the
  // target's name: by rename (replacing) or by link (failing with EEXIST
  // when the name is taken).
  void Commit(CopyMode mode, Flush flush = Flush::kToDisk) {
    // The bytes must be on disk before the name changes, or a system crash could leave the
    // target's name on incomplete contents.
    if (flush == Flush::kToDisk && ::fsync(fd_.get()) != 0) Fail(errno, target_, "flush");
    // release() gives up the descriptor first, so `fd_` does not close it a second time. The
    // result counts because close can report a write error that came late.
    if (::close(fd_.release()) != 0) Fail(errno, target_, "close");
    if (mode == CopyMode::kReplace) {
      if (::rename(path_.c_str(), target_.c_str()) != 0) Fail(errno, target_, "replace");
      committed_ = true;
    } else if (::link(path_.c_str(), target_.c_str()) != 0) {
      Fail(errno, target_, "create");
    }
    if (flush == Flush::kNone) return;
    // Make the new name itself durable.
    UniqueFd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
  }

 private:
  fs::path target_;
  fs::path folder_;
  fs::path path_;
  UniqueFd fd_;
  bool committed_ = false;
};

// Through a symbolic link, the file it points to is replaced, not the link.
fs::path ThroughLink(const fs::path& path) {
  std::error_code error;
  // With an error code, is_symlink is false for a path that cannot be examined, so a missing
  // target comes back unchanged.
  if (!fs::is_symlink(path, error)) return path;
  fs::path target = fs::weakly_canonical(path, error);
  return error ? path : target;
}

UniqueFd OpenForReading(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) Fail(errno, path, "open");
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) Fail(errno, path, "read");
  // A folder can be opened read-only, so it is turned away here, before a caller starts to read.
  if (S_ISDIR(info.st_mode)) Fail(EISDIR, path, "read");
  return fd;
}

}  // namespace

void WriteFileAtomically(const fs::path& link_or_path, const std::function<void(int fd)>& write,
                         Flush flush) {
  fs::path path = ThroughLink(link_or_path);
  TemporaryFile temp(path);
  struct stat old {};
  // Only an existing target passes on its mode; otherwise the file keeps the 0600 it was created
  // with. The mask drops the file-type bits: 0100644 becomes 0644.
  if (::stat(path.c_str(), &old) == 0 && ::fchmod(temp.fd(), old.st_mode & 07777) != 0) {
    Fail(errno, path, "set the permissions of");
  }
  write(temp.fd());
  temp.Commit(CopyMode::kReplace, flush);
}

void WriteFileAtomically(const fs::path& path, std::span<const BYTE> bytes) {
  WriteFileAtomically(
      path, [&](int fd) { WriteAll(fd, bytes, path); }, Flush::kToDisk);
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  WriteFileAtomically(path, std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
}

std::vector<BYTE> ReadWholeFile(const fs::path& path) {
  UniqueFd fd = OpenForReading(path);
  std::vector<BYTE> bytes;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
    // The size only reserves memory. The loop reads until end of file, so a file that reports size
    // 0 or grows meanwhile is still read to its end.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  BYTE buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, path, "read");
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

void CopyFileAtomically(const fs::path& source, const fs::path& target_or_link, CopyMode mode) {
  // When nothing may be overwritten, a link is not followed: its own name counts as taken, even if
  // it points nowhere, because link() in Commit then fails.
  fs::path target = mode == CopyMode::kReplace ? ThroughLink(target_or_link) : target_or_link;
  UniqueFd in = OpenForReading(source);
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) Fail(errno, source, "read");
  // Not the deciding check: a target that appears after it still makes link() in Commit fail with
  // EEXIST.
  if (mode == CopyMode::kFailIfExists && ::access(target.c_str(), F_OK) == 0) {
    Fail(EEXIST, target, "create");  // early, before copying the bytes for nothing
  }
  TemporaryFile temp(target);
  BYTE buffer[65536];
  for (;;) {
    ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, source, "read");
    if (n == 0) break;
    WriteAll(temp.fd(), std::span(buffer, static_cast<std::size_t>(n)), target);
  }
  // Both times come from the fstat made before the first read, as reading may move the source's
  // access time. They are set after the last write, which would otherwise renew the copy's write
  // time.
  const timespec times[2] = {info.st_atim, info.st_mtim};
  // The mask keeps the owner's bits alone: a source of 0754 gives 0700, one of 0644 gives 0600.
  if (::fchmod(temp.fd(), info.st_mode & 0700) != 0 || ::futimens(temp.fd(), times) != 0) {
    Fail(errno, target, "set the attributes of");
  }
  temp.Commit(mode);
}

}  // namespace pellam
