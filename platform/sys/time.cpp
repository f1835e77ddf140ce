/*
 * Reads the system's clocks through chrono and POSIX, and converts between FILETIME and SYSTEMTIME
 * by way of a signed count of 100-ns ticks. Both conversions treat that count as whole days plus
 * milliseconds within the day, and leave the calendar to chrono's sys_days, shifted by the days
 * between 1601 and 1970.
 */
#include "platform/sys/time.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace pellam {

std::int64_t FileTimeNowTicks() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return kFileTimeUnixEpoch +
         std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
}

}  // namespace pellam

ULONGLONG GetTickCount64() {
  timespec ts{};
  // Setting the wall clock does not move CLOCK_MONOTONIC, so differences between two counts stay
  // usable.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

void Sleep(DWORD ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void GetSystemTimeAsFileTime(FILETIME* result) {
  *result = pellam::FileTimeFromTicks(pellam::FileTimeNowTicks());
}

namespace {
constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kTicksPerDay = 86400LL * 1000 * kTicksPerMs;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysTo1970 = 134774;
}  // namespace

BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* st) {
  std::int64_t ticks = pellam::FileTimeTicks(*file_time);
  // A FILETIME with its top bit set reads as negative. Refusing it keeps the quotient and the
  // remainder below non-negative.
  if (ticks < 0) return FALSE;
  using namespace std::chrono;
  std::int64_t day_count = ticks / kTicksPerDay;
  std::int64_t rest = ticks % kTicksPerDay;
  // Tick count 0 gives day 0 - 134774, which is Monday, 1601-01-01.
  sys_days date{days{day_count - kDaysTo1970}};
  year_month_day ymd{date};
  weekday wd{date};
  st->wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
  st->wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
  st->wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
  st->wDayOfWeek = static_cast<WORD>(wd.c_encoding());
  // Ticks below a whole millisecond are dropped here.
  std::int64_t ms = rest / kTicksPerMs;
  st->wHour = static_cast<WORD>(ms / 3600000);
  st->wMinute = static_cast<WORD>(ms / 60000 % 60);
  st->wSecond = static_cast<WORD>(ms / 1000 % 60);
  st->wMilliseconds = static_cast<WORD>(ms % 1000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* file_time) {
  using namespace std::chrono;
  year_month_day ymd{year{st->wYear}, month{st->wMonth}, day{st->wDay}};
  // ok() refuses dates such as 30 February. The upper year also keeps the tick count within 63
  // bits. wDayOfWeek is not read.
  if (st->wYear < 1601 || st->wYear > 30827 || !ymd.ok() || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    return FALSE;
  }
  std::int64_t day_count = sys_days{ymd}.time_since_epoch().count() + kDaysTo1970;
  std::int64_t ms =
      ((st->wHour * 60LL + st->wMinute) * 60 + st->wSecond) * 1000 + st->wMilliseconds;
  *file_time = pellam::FileTimeFromTicks(day_count * kTicksPerDay + ms * kTicksPerMs);
  return TRUE;
}
