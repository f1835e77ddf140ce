/*
 * Checks GUID parsing, formatting, comparison and hashing against one sample built from its text
 * at compile time. The static_asserts pin its field layout first, so the run-time tests can use it
 * as the expected value.
 */
#include "platform/base/guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace pellam {
namespace {

constexpr GUID kSample = MakeGuid("{FBDC0D8B-52B3-44B0-B9F4-129502656039}");
static_assert(kSample.Data1 == 0xFBDC0D8B && kSample.Data2 == 0x52B3 && kSample.Data3 == 0x44B0);
// Data4 holds the last two groups byte by byte in text order: B9F4 starts it with 0xB9, and the
// closing 39 is element 7.
static_assert(kSample.Data4[0] == 0xB9 && kSample.Data4[7] == 0x39);

TEST(GuidTest, FormatsInRegistryForm) {
  EXPECT_EQ(GuidToString(kSample), "{FBDC0D8B-52B3-44B0-B9F4-129502656039}");
  EXPECT_EQ(GuidToU16String(kSample), u"{FBDC0D8B-52B3-44B0-B9F4-129502656039}");
  EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(GuidTest, ParsesEitherCaseWithOrWithoutBraces) {
  const char* forms[] = {"{fbdc0d8b-52b3-44b0-b9f4-129502656039}",
                         "FBDC0D8B-52B3-44B0-B9F4-129502656039"};
  for (const char* form : forms) {
    auto g = ParseGuid(std::string_view(form));
    // Stops the test here on a failed parse, since the next line dereferences the optional.
    ASSERT_TRUE(g) << form;
    EXPECT_EQ(*g, kSample) << form;
  }
  EXPECT_EQ(ParseGuid(std::u16string_view(u"{FBDC0D8B-52B3-44B0-B9F4-129502656039}")), kSample);
}

TEST(GuidTest, RejectsMalformedText) {
  // The misplaced-dash text still has 36 characters and four dashes, so counting alone would
  // accept it.
  const char* bad[] = {
      "",
      "{FBDC0D8B-52B3-44B0-B9F4-129502656039",   // missing brace
      "(FBDC0D8B-52B3-44B0-B9F4-129502656039)",  // wrong brackets
      "FBDC0D8B52B3-44B0-B9F4-129502656039-",    // dash misplaced
      "FBDC0D8B-52B3-44B0-B9F4-12950265603G",    // not hex
      "FBDC0D8B-52B3-44B0-B9F4-1295026560391",   // too long
  };
  for (const char* text : bad) EXPECT_FALSE(ParseGuid(std::string_view(text))) << text;
}

TEST(GuidTest, OrdersAndHashesByValue) {
  GUID other = kSample;
  // Changes only the last byte, 0x39 to 0x38.
  other.Data4[7] ^= 1;
  EXPECT_NE(other, kSample);
  EXPECT_TRUE(GUID_NULL < kSample);
  std::unordered_set<GUID> set{kSample, other, kSample};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace pellam
