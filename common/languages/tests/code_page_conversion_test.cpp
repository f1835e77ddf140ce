/*
 * These tests pin the conversions in both directions, for UTF-8 and for the double-byte code page
 * 932, and the ordering of raw UTF-16 units. Expected narrow text is spelled as byte escapes, so
 * it does not depend on the encoding of the source.
 */
#include "common/languages/code_page_conversion.h"

#include <gtest/gtest.h>

namespace pellam::engine {
namespace {

TEST(CodePageConversionTest, WideToCodePage) {
  struct Case {
    std::u16string_view text;
    UINT code_page;
    std::string expected;
  };
  const Case cases[] = {
      {u"abc", 0, "abc"},
      {u"", 0, ""},
      {u"日本語", 0, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},  // 3 bytes a unit
      {u"日本語", 932, "\x93\xfa\x96\x7b\x8c\xea"},
      {std::u16string_view(u"ab\0cd", 5), 0, "ab"},  // up to the first NUL
      {u"a\u00e9", 1252, "a\xe9"},
  };
  for (const Case& c : cases) EXPECT_EQ(WideToCodePage(c.text, c.code_page), c.expected);
  // Long CJK text in the ANSI code page is converted whole.
  const std::u16string long_text(20000, u'語');
  // 20000 units at 3 UTF-8 bytes each make 60000 bytes; a fixed-size buffer would show up as a
  // smaller count.
  EXPECT_EQ(WideToAnsiString(long_text).size(), 60000u);
}

TEST(CodePageConversionTest, AnsiToWideAndBstr) {
  EXPECT_EQ(AnsiToWide("\x93\xfa\x96\x7b", 932), u"日本");
  EXPECT_EQ(AnsiToWide("caf\xc3\xa9", 0), u"café");
  EXPECT_EQ(AnsiToWide(std::string_view("a\0b", 3), 0), u"a");
  EXPECT_EQ(AnsiToWide("", 0), u"");

  Bstr all = AnsiToBstr("caf\xc3\xa9", -1);
  EXPECT_EQ(all.view(), u"café");
  Bstr part = AnsiToBstr("abcdef", 3);
  EXPECT_EQ(part.view(), u"abc");
  Bstr empty = AnsiToBstr("", -1);
  // Empty text must give an allocated BSTR of length 0, because null stands for a failed
  // allocation.
  EXPECT_FALSE(empty.IsNull());
  EXPECT_EQ(empty.Length(), 0u);
}

TEST(CodePageConversionTest, CompareWideCharsIsUnsigned) {
  EXPECT_EQ(CompareWideChars(u"abcX", u"abcY", 3), 0);
  EXPECT_LT(CompareWideChars(u"abA", u"abB", 3), 0);
  EXPECT_GT(CompareWideChars(u"ab\xffff", u"ab\x0001", 3), 0);  // 0xFFFF above 1
  EXPECT_EQ(CompareWideChars(u"", u"", 0), 0);
}

}  // namespace
}  // namespace pellam::engine
