/*
 * Reads a file's times with statx and sets them with utimensat, converting between FILETIME and
 * seconds plus nanoseconds through a signed count of nanoseconds since 1970.
 */
#include "platform/fs/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/sys/time.h"

namespace pellam {
namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;

FILETIME FromStatx(const statx_timestamp& t) {
  return FileTimeFromUnixNanos(t.tv_sec * kNanosPerSecond + t.tv_nsec);
}

timespec ToTimespec(const FILETIME* ft) {
  // UTIME_OMIT makes utimensat leave this time unchanged.
  if (ft == nullptr) return timespec{0, UTIME_OMIT};
  std::int64_t ns = UnixNanosFromFileTime(*ft);
  std::int64_t seconds = ns / kNanosPerSecond;
  std::int64_t rest = ns % kNanosPerSecond;
  // Division rounds toward zero, but the nanosecond part must lie in 0 to 999999999. For times
  // before 1970 one second is borrowed: -1 ns becomes -1 s and 999999999 ns.
  if (rest < 0) {
    rest += kNanosPerSecond;
    --seconds;
  }
  return timespec{static_cast<time_t>(seconds), static_cast<long>(rest)};
}

}  // namespace

std::optional<FileTimes> GetFileTimes(const std::filesystem::path& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    return std::nullopt;
  }
  FileTimes times{};
  times.last_access = FromStatx(info.stx_atime);
  times.last_write = FromStatx(info.stx_mtime);
  // The kernel sets this mask bit only when it supplied a birth time.
  times.creation = (info.stx_mask & STATX_BTIME) ? FromStatx(info.stx_btime) : times.last_write;
  return times;
}

bool SetFileTimes(const std::filesystem::path& path, const FILETIME* last_access,
                  const FILETIME* last_write) {
  const timespec times[2] = {ToTimespec(last_access), ToTimespec(last_write)};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace pellam
