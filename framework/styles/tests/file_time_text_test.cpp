// The stamp text keeps its signed form and reads back every 64-bit value.
#include "framework/styles/file_time_text.h"

#include <gtest/gtest.h>

#include "platform/sys/time.h"

namespace pellam::framework {
namespace {

TEST(FileTimeTextTest, PrintsEachHalfSigned) {
  EXPECT_EQ(FileTimeToString(FILETIME{0x80000000u, 30000000u}), "30000000:-2147483648");
  EXPECT_EQ(FileTimeToString(FILETIME{5, 0xFFFFFFFFu}), "-1:5");
}

TEST(FileTimeTextTest, RoundTripsWhateverTheTopBitOfTheLowHalf) {
  for (std::int64_t ticks :
       {std::int64_t{0}, std::int64_t{0x01D9000080000000}, std::int64_t{0x01D90000FFFFFFFF},
        std::int64_t{0x01D9000000000001}, FileTimeNowTicks()}) {
    SCOPED_TRACE(ticks);
    EXPECT_EQ(StringToFileTime(FileTimeToString(FileTimeFromTicks(ticks))), ticks);
  }
}

TEST(FileTimeTextTest, UnreadablePartsReadAsZero) {
  struct Case {
    const char* text;
    std::int64_t ticks;
  } cases[] = {
      {"", 0},
      {"x:y", 0},
      {"1:x", std::int64_t{1} << 32},
      {"x:7", 7},
      {"2", std::int64_t{2} << 32},
      {"0:4294967295", 0xFFFFFFFF},  // unsigned text from another writer
      {"0:99999999999", 0},          // out of range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToFileTime(c.text), c.ticks);
  }
}

}  // namespace
}  // namespace pellam::framework
