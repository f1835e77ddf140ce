#include "platform/text/char_class.h"

#include <gtest/gtest.h>

#include <utility>

namespace pellam {
namespace {

TEST(CharClassTest, ClassifiesWithUnicodeSemantics) {
  struct Case {
    char16_t u;
    bool space, punct, upper, lower;
  } cases[] = {
      {u' ', true, false, false, false},       {u'\u3000', true, false, false, false},
      {u'\t', true, false, false, false},      {u'\u201D', false, true, false, false},
      {u'\u3002', false, true, false, false},  {u'!', false, true, false, false},
      {u'$', false, true, false, false},       {u'+', false, true, false, false},
      {u'~', false, true, false, false},       {u'0', false, false, false, false},
      {u'A', false, false, true, false},       {u'\uFF21', false, false, true, false},
      {u'\uFF41', false, false, false, true},  {u'\u65E5', false, false, false, false},
      {u'\xD800', false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSpace(c.u), c.space) << int(c.u);
    EXPECT_EQ(IsPunct(c.u), c.punct) << int(c.u);
    EXPECT_EQ(IsUpper(c.u), c.upper) << int(c.u);
    EXPECT_EQ(IsLower(c.u), c.lower) << int(c.u);
  }
}

TEST(CharClassTest, AsciiSpacesAreTheUnicodeWhiteSpaces) {
  // Tab, line feed, vertical tab, form feed, carriage return and space; not
  // the information separators 0x1C-0x1F.
  for (char16_t u = 0; u < 0x80; ++u) {
    EXPECT_EQ(IsSpace(u), u == u' ' || (u >= 0x09 && u <= 0x0D)) << int(u);
  }
  EXPECT_TRUE(IsSpace(u'\x85'));
  EXPECT_TRUE(IsSpace(u'\xA0'));
}

TEST(CharClassTest, ControlsAreTheCLibrarysNotFormatCharacters) {
  const std::pair<char16_t, bool> cases[] = {
      {u'\t', true},      {u'\r', true},      {u'\n', true},      {u'\x7F', true},
      {u'\x85', true},    {u'\u2028', true},  {u'\u2029', true},  {u' ', false},
      {u'\u200D', false}, {u'\u00AD', false}, {u'\uFEFF', false}, {u'\xD800', false},
  };
  for (const auto& [u, control] : cases) EXPECT_EQ(IsCntrl(u), control) << int(u);
}

TEST(CharClassTest, MapsCasePerUnit) {
  EXPECT_EQ(ToUpper(u'\uFF41'), u'\uFF21');
  EXPECT_EQ(ToLower(u'\u00C9'), u'\u00E9');
  EXPECT_EQ(ToUpper(u'\u00DF'), u'\u00DF');  // no single-unit upper case
  EXPECT_EQ(ToUpper(u"Translation Engine"), u"TRANSLATION ENGINE");
}

TEST(CharClassTest, ComparesIgnoringCase) {
  EXPECT_TRUE(EqualsIgnoreCase(u"_PELLAMUSER.zdmjct", u"_PellamUser.ZDMJCT"));
  EXPECT_TRUE(EqualsIgnoreCase(u"\u00E9t\u00E9", u"\u00C9T\u00C9"));
  EXPECT_FALSE(EqualsIgnoreCase(u"abc", u"abcd"));
  EXPECT_LT(CompareIgnoreCase(u"abc", u"ABD"), 0);
  EXPECT_GT(CompareIgnoreCase(u"b", u"A"), 0);
  EXPECT_LT(CompareIgnoreCase(u"ab", u"AB_"), 0);
}

}  // namespace
}  // namespace pellam
