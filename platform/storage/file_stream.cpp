/*
 * Gives an IStream over a POSIX file descriptor. SHCreateStreamOnFileEx checks the mode, opens the
 * file and hands the descriptor to a shared OpenFile, which closes it when the last FileStream
 * using it goes away. Reads and writes pass an explicit offset to pread and pwrite, so the
 * kernel's own file offset is not used and clones do not move each other. A stream's mutex guards
 * its own position_, not the file's contents, which clones share.
 */
#include "platform/storage/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "platform/base/win_error.h"
#include "platform/com/co_task_mem.h"
#include "platform/com/com_object.h"
#include "platform/storage/storage_object.h"
#include "platform/storage/stream_copy.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

HRESULT FromErrno(int err) {
  switch (err) {
    case ENOENT:
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
      return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case EEXIST:
      return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    default:
      return STG_E_WRITEFAULT;
  }
}

FILETIME ToFileTime(const timespec& t) {
  // 100-ns intervals between 1601-01-01 and 1970-01-01.
  constexpr std::uint64_t kEpochDelta = 116444736000000000ull;
  // Seconds count 10,000,000 units each and nanoseconds are divided by 100, so 1.5 seconds after
  // the start of 1970 gives 116444736015000000. FILETIME holds the low and high 32 bits apart.
  std::uint64_t v = kEpochDelta + static_cast<std::uint64_t>(t.tv_sec) * 10000000ull +
                    static_cast<std::uint64_t>(t.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Owns the descriptor. Copying is deleted because a second owner would close the same number
// twice, and by then it could belong to another file.
struct OpenFile {
  explicit OpenFile(int fd, std::u16string name) : fd(fd), name(std::move(name)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { ::close(fd); }
  const int fd;
  const std::u16string name;
};

class FileStream final : public ComObject<FileStream, IStream> {
 public:
  FileStream(std::shared_ptr<OpenFile> file, DWORD mode, std::uint64_t position = 0)
      : file_(std::move(file)), mode_(mode), position_(position) {}

  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(mutex_);
    ULONG done = 0;
    // pread may return fewer bytes than asked, so the loop runs until the request is filled or a
    // return of 0 marks the end of the file. EINTR means nothing was read, and the call is
    // repeated.
    while (done < bytes) {
      ssize_t n = ::pread(file_->fd, static_cast<BYTE*>(buffer) + done, bytes - done,
                          static_cast<off_t>(position_));
      if (n < 0 && errno == EINTR) continue;
      // A descriptor opened write-only makes pread fail with EBADF, which is how a read through an
      // STGM_WRITE stream is refused; there is no mode check up front.
      if (n < 0) return errno == EBADF ? STG_E_ACCESSDENIED : STG_E_READFAULT;
      if (n == 0) break;
      done += static_cast<ULONG>(n);
      position_ += static_cast<std::uint64_t>(n);
    }
    if (read) *read = done;
    return S_OK;
  }

  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (written) *written = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
    std::lock_guard lock(mutex_);
    ULONG done = 0;
    while (done < bytes) {
      ssize_t n = ::pwrite(file_->fd, static_cast<const BYTE*>(buffer) + done, bytes - done,
                           static_cast<off_t>(position_));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno == ENOSPC || errno == EFBIG ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
      done += static_cast<ULONG>(n);
      position_ += static_cast<std::uint64_t>(n);
      // Updated after each partial write, so if a later pwrite fails the caller still learns how
      // many bytes were accepted. position_ has moved by the same amount.
      if (written) *written = done;
    }
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) override {
    std::lock_guard lock(mutex_);
    std::int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) {
      base = static_cast<std::int64_t>(position_);
    } else if (origin == STREAM_SEEK_END) {
      // The size is asked for afresh on each seek from the end, because a clone or another process
      // may have changed it.
      struct stat info {};
      if (::fstat(file_->fd, &info) != 0) return STG_E_SEEKERROR;
      base = info.st_size;
    } else if (origin != STREAM_SEEK_SET) {
      return STG_E_INVALIDFUNCTION;
    }
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) {
      return STG_E_INVALIDFUNCTION;
    }
    position_ = static_cast<std::uint64_t>(target);
    if (new_position) new_position->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
    // off_t is signed, so a larger value would turn negative in the cast below.
    if (size.QuadPart > static_cast<std::uint64_t>(INT64_MAX)) return STG_E_INVALIDFUNCTION;
    return ::ftruncate(file_->fd, static_cast<off_t>(size.QuadPart)) == 0 ? S_OK : STG_E_MEDIUMFULL;
  }

  HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    return CopyStreamBytes(this, target, bytes, read, written);
  }

  HRESULT Commit(DWORD) override {
    // A stream that cannot write has nothing to flush, so it succeeds without calling fsync.
    return !ModeWrites(mode_) || ::fsync(file_->fd) == 0 ? S_OK : STG_E_WRITEFAULT;
  }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    if (flags != STATFLAG_DEFAULT && flags != STATFLAG_NONAME) return STG_E_INVALIDFLAG;
    struct stat info {};
    if (::fstat(file_->fd, &info) != 0) return STG_E_ACCESSDENIED;
    *stat = STATSTG{};
    if (flags == STATFLAG_DEFAULT) {
      stat->pwcsName = TaskStringCopy(file_->name.data(), file_->name.size());
      if (!stat->pwcsName) return STG_E_INSUFFICIENTMEMORY;
    }
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = static_cast<std::uint64_t>(info.st_size);
    stat->mtime = ToFileTime(info.st_mtim);
    stat->atime = ToFileTime(info.st_atim);
    stat->ctime = ToFileTime(info.st_ctim);
    stat->grfMode = mode_;
    return S_OK;
  }

  HRESULT Clone(IStream** clone) override {
    if (!clone) return STG_E_INVALIDPOINTER;
    // The lock keeps position_ steady while it is copied; afterwards the two streams move
    // independently.
    std::lock_guard lock(mutex_);
    *clone = MakeComObject<FileStream>(file_, mode_, position_).Detach();
    return S_OK;
  }

 private:
  std::shared_ptr<OpenFile> file_;
  const DWORD mode_;
  std::mutex mutex_;
  std::uint64_t position_;
};

}  // namespace
}  // namespace pellam

HRESULT SHCreateStreamOnFileEx(const WCHAR* file, DWORD mode, DWORD, BOOL create,
                               IStream* template_stream, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!file || template_stream) return E_INVALIDARG;
  if (HRESULT hr = pellam::CheckStorageMode(mode); FAILED(hr)) return hr;
  if (mode & (STGM_TRANSACTED | STGM_CONVERT | STGM_DELETEONRELEASE)) return STG_E_INVALIDFLAG;
  auto path = pellam::Utf16ToUtf8(file, pellam::BadUnits::kRefuse);
  if (!path || path->empty()) return STG_E_INVALIDNAME;
  int flags = O_CLOEXEC;
  // STGM_READWRITE and STGM_WRITE are separate bits and STGM_READ is zero, so read-only is what
  // remains when neither bit is set.
  flags |= (mode & STGM_READWRITE) ? O_RDWR : (mode & STGM_WRITE) ? O_WRONLY : O_RDONLY;
  // STGM_CREATE wins over `create` and empties an existing file. With `create` alone, O_EXCL makes
  // the existence check and the creation one step, so two callers cannot both make the file; the
  // loser gets EEXIST. With neither, a missing file fails with ENOENT.
  if (mode & STGM_CREATE) {
    flags |= O_CREAT | O_TRUNC;
  } else if (create) {
    flags |= O_CREAT | O_EXCL;
  }
  int fd = ::open(path->c_str(), flags, 0600);
  if (fd < 0) return pellam::FromErrno(errno);
  auto open_file = std::make_shared<pellam::OpenFile>(fd, std::u16string(file));
  *stream = pellam::MakeComObject<pellam::FileStream>(std::move(open_file), mode).Detach();
  return S_OK;
}
