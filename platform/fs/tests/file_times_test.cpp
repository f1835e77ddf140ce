/*
 * Sets access and write times on a real file and reads them back, exact to a single tick of 100
 * ns.
 */
#include "platform/fs/file_times.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/sys/time.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

TEST(FileTimesTest, SetAndReadBack) {
  fs::path file = fs::path(::testing::TempDir()) / "times.txt";
  std::ofstream(file) << "x";
  auto fresh = GetFileTimes(file);
  ASSERT_TRUE(fresh);
  std::int64_t now = FileTimeNowTicks();
  // A second is 10000000 ticks, so the fresh write time may be up to 10 seconds off the clock.
  EXPECT_LE(std::abs(FileTimeTicks(fresh->last_write) - now), 10 * 10000000LL);
  EXPECT_LE(FileTimeTicks(fresh->creation), FileTimeTicks(fresh->last_write));

  struct Case {
    std::int64_t access;
    std::int64_t write;
  } cases[] = {
      {132060258000050000, 125963423999990000},  // 2019 and 2000, 100-ns exact
      {kFileTimeUnixEpoch, kFileTimeUnixEpoch + 1},
      {kFileTimeUnixEpoch - 10000000, kFileTimeUnixEpoch - 1},  // before 1970
  };
  // One tick before the epoch is second -1 plus 999999900 ns in Unix terms, so rounding towards
  // zero would show here.
  for (const auto& c : cases) {
    FILETIME access = FileTimeFromTicks(c.access);
    FILETIME write = FileTimeFromTicks(c.write);
    ASSERT_TRUE(SetFileTimes(file, &access, &write));
    auto times = GetFileTimes(file);
    ASSERT_TRUE(times);
    EXPECT_EQ(FileTimeTicks(times->last_access), c.access);
    EXPECT_EQ(FileTimeTicks(times->last_write), c.write);
  }
  // A null pointer leaves that time alone: the access time is still the one from the last row,
  // cases[2].
  FILETIME only_write = FileTimeFromTicks(130000000000000000);
  ASSERT_TRUE(SetFileTimes(file, nullptr, &only_write));
  EXPECT_EQ(FileTimeTicks(GetFileTimes(file)->last_access), cases[2].access) << "kept";
}

TEST(FileTimesTest, MissingFile) {
  fs::path missing = fs::path(::testing::TempDir()) / "no-such-file";
  EXPECT_FALSE(GetFileTimes(missing));
  FILETIME t = FileTimeFromTicks(kFileTimeUnixEpoch);
  EXPECT_FALSE(SetFileTimes(missing, &t, &t));
}

}  // namespace
}  // namespace pellam
