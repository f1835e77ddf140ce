/*
 * Reads a file whole, or replaces one through a temporary file. A write passes through one
 * TempFile in a fixed order: create, write all bytes, then commit. A failing step throws SdkError,
 * and unwinding runs the destructor, which tidies up; a failed read answers nullopt instead.
 */
#include "standins/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

// Closes the descriptor and removes the temporary file unless committed.
class TempFile {
 public:
  explicit TempFile(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) Fail("cannot create");
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }

  void Write(std::string_view bytes) {
    // One write may take only part of the bytes, so the loop drops what was taken and goes on with
    // the rest.
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("cannot write");
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  void CommitTo(const std::filesystem::path& target) {
    // The bytes must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete data.
    if (::fsync(fd_) != 0) Fail("cannot flush");
    int fd = fd_;
    // Given up before closing, so that a failing close does not make the destructor close the
    // descriptor again.
    fd_ = -1;
    if (::close(fd) != 0) Fail("cannot close");
    if (::rename(path_.c_str(), target.c_str()) != 0) Fail("cannot rename");
    committed_ = true;
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    throw SdkError(kFileError,
                   std::string(what) + " " + path_.string() + ": " + std::strerror(errno));
  }

  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  struct stat info {};
  // Opening a directory read-only succeeds, so the file's kind is checked here.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<size_t>(n));
  }
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  TempFile temp(path.string() + ".tmp");
  temp.Write(bytes);
  temp.CommitTo(path);
}

}  // namespace pellam::standins
