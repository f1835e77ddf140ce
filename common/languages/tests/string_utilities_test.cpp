#include "common/languages/string_utilities.h"

#include <gtest/gtest.h>

namespace pellam::engine {
namespace {

TEST(StringUtilitiesTest, EqualsNoCaseN) {
  struct Case {
    const char16_t* a;
    int n;
    const char16_t* b;
    int m;
    bool equal;
  };
  const Case cases[] = {
      {u"html", 4, u"HTML", -1, true}, {u"html", 4, u"HTMLXY", -1, false},  // b longer
      {u"html", 2, u"HT", 2, true},    {u"html", 2, u"HTML", 2, true},
      {u"html", 3, u"HTX", 3, false},  {u"", 0, u"", 0, true},
      {u"", 0, u"a", -1, false},       {u"ÄÖ", 2, u"äö", -1, true},  // beyond ASCII
      {u"ＡＢ", 2, u"ａｂ", -1, true},                               // full-width letters have case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsNoCaseN(c.a, c.n, c.b, c.m), c.equal) << "case " << (&c - cases);
  }
}

TEST(StringUtilitiesTest, TrimAndSubstrings) {
  EXPECT_EQ(TrimLeadingSpace(u" \t\u3000a b "), u"a b ");
  EXPECT_EQ(TrimTrailingSpace(u" a b \t\n"), u" a b");
  EXPECT_EQ(TrimTrailingSpace(u" \t \t"), u"");
  EXPECT_EQ(TrimLeadingSpace(u""), u"");
  EXPECT_EQ(LeftN(u"abc", 0), u"");
  EXPECT_EQ(LeftN(u"abc", 2), u"ab");
  EXPECT_EQ(LeftN(u"abc", 10), u"abc");
  EXPECT_EQ(RightN(u"abc", 0), u"");
  EXPECT_EQ(RightN(u"abc", 2), u"bc");
  EXPECT_EQ(RightN(u"abc", 10), u"abc");
  EXPECT_EQ(RightN(u"a😀", 1), u"");  // half a pair is no character
  EXPECT_EQ(RightN(u"a😀", 2), u"😀");
  EXPECT_EQ(MidFrom(u"abc", 1), u"bc");
  EXPECT_EQ(MidFrom(u"abc", 3), u"");
  EXPECT_EQ(MidFrom(u"abc", 7), u"");
}

TEST(StringUtilitiesTest, CaseChangesInPlaceFromAnIndex) {
  std::u16string text = u"abcdé";
  MakeUpperFrom(text, 2);
  EXPECT_EQ(text, u"abCDÉ");
  MakeLowerFrom(text, 3);
  EXPECT_EQ(text, u"abCdé");
  MakeUpperFrom(text, 99);
  EXPECT_EQ(text, u"abCdé");
}

TEST(StringUtilitiesTest, UppercaseAnsiKeepsTheByteLength) {
  std::string text = "abc é";
  UppercaseAnsiFrom(text);
  EXPECT_EQ(text, "ABC É");
  // U+00DF upper-cases to itself per unit; the length stays.
  std::string sharp = "\xc3\x9fx";
  UppercaseAnsiFrom(sharp);
  EXPECT_EQ(sharp.size(), 3u);
  EXPECT_EQ(sharp.back(), 'X');
  // U+0250 (2 bytes) upper-cases to U+2C6F (3 bytes): cut to two bytes.
  std::string longer = "\xc9\x90";
  UppercaseAnsiFrom(longer);
  EXPECT_EQ(longer, "\xe2\xb1");
  // U+0131 dotless i (2 bytes) upper-cases to I (1 byte): NUL-padded.
  std::string shorter = "\xc4\xb1";
  UppercaseAnsiFrom(shorter);
  EXPECT_EQ(shorter, std::string("I\0", 2));
}

}  // namespace
}  // namespace pellam::engine
