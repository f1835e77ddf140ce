/*
 * Checks the conversions between calendar dates, file-time ticks and Unix nanoseconds, then the
 * tick counter together with Sleep. Known dates go through both directions from one table, so an
 * error in either conversion shows against a fixed tick count or a field of the original date.
 */
#include "platform/sys/time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace pellam {
namespace {

TEST(FileTimeTest, ConvertsKnownDatesBothWays) {
  struct Case {
    SYSTEMTIME st;  // year, month, weekday, day, hour, minute, second, ms
    // Counts 100-nanosecond units from the start of 1601. The 5 ms of the 2019 case are the 50000
    // at the end of its count.
    std::int64_t ticks;
  } cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, kFileTimeUnixEpoch},
      {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000},
      {{2019, 6, 3, 26, 12, 30, 0, 5}, 132060258000050000},
      {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0},
  };
  for (const auto& c : cases) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    EXPECT_EQ(FileTimeTicks(ft), c.ticks) << c.st.wYear;
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    // Ticks carry no weekday, so this shows that the way back works it out from the date.
    EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
  }
}

TEST(FileTimeTest, RefusesDatesOutOfRange) {
  // The first two are real dates just outside the years 1601 to 30827; the others each have one
  // field out of range, such as 29 February in a year that is not a leap year.
  SYSTEMTIME cases[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {30828, 1, 0, 1, 0, 0, 0, 0}, {2001, 2, 0, 29, 0, 0, 0, 0},
      {2001, 13, 0, 1, 0, 0, 0, 0},  {2001, 1, 0, 0, 0, 0, 0, 0},  {2001, 1, 0, 1, 24, 0, 0, 0},
      {2001, 1, 0, 1, 0, 60, 0, 0},  {2001, 1, 0, 1, 0, 0, 60, 0}, {2001, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const auto& st : cases) {
    FILETIME ft{};
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
  }
  FILETIME negative = FileTimeFromTicks(-1);
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
}

TEST(FileTimeTest, NowAgreesWithTheUnixClock) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  std::int64_t unix_seconds = UnixNanosFromFileTime(now) / 1000000000;
  // The two clocks are read one after the other and cut to whole seconds, so a small difference is
  // allowed.
  EXPECT_LE(std::abs(unix_seconds - static_cast<std::int64_t>(std::time(nullptr))), 2);
  // A multiple of 100, so it fits whole ticks (12345678) and comes back without loss.
  EXPECT_EQ(UnixNanosFromFileTime(FileTimeFromUnixNanos(1234567800)), 1234567800);
}

TEST(TickCountTest, MonotonicAndSleepWaitsAtLeastTheTime) {
  ULONGLONG before = GetTickCount64();
  Sleep(30);
  ULONGLONG after = GetTickCount64();
  EXPECT_GE(after - before, 30u);
  for (int i = 0; i < 1000; ++i) {
    ULONGLONG next = GetTickCount64();
    // Equal readings are fine: many calls fall within one millisecond.
    EXPECT_GE(next, after);
    after = next;
  }
}

}  // namespace
}  // namespace pellam
