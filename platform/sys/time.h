// Clocks and time conversions: the monotonic tick count, sleeping, and
// FILETIME (100-ns ticks since 1601-01-01 UTC) to and from system time and
// Unix time. Stateless; any thread.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// Milliseconds since an arbitrary start, never going back.
ULONGLONG GetTickCount64();
void Sleep(DWORD ms);
void GetSystemTimeAsFileTime(FILETIME* result);
// UTC only. FALSE for dates outside 1601..30827 or fields out of range.
BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time);

namespace pellam {

inline constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000;  // 1970 in FILETIME ticks

constexpr std::int64_t FileTimeTicks(const FILETIME& ft) {
  return static_cast<std::int64_t>((std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}
constexpr FILETIME FileTimeFromTicks(std::int64_t ticks) {
  auto u = static_cast<std::uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(u), static_cast<DWORD>(u >> 32)};
}
// Unix time in nanoseconds <-> FILETIME (precision 100 ns).
constexpr FILETIME FileTimeFromUnixNanos(std::int64_t ns) {
  return FileTimeFromTicks(kFileTimeUnixEpoch + ns / 100);
}
constexpr std::int64_t UnixNanosFromFileTime(const FILETIME& ft) {
  return (FileTimeTicks(ft) - kFileTimeUnixEpoch) * 100;
}
// The current time as FILETIME ticks.
std::int64_t FileTimeNowTicks();

}  // namespace pellam
