/*
 * Checks two families of text helpers: classification, case mapping and comparison by Unicode
 * rules, and an ASCII-only set that changes just A-Z. Most tests walk a table of hand-picked
 * cases; where a rule must hold for a whole range, a loop tries every unit or byte in it. The
 * ASCII set takes both UTF-16 and UTF-8 text, so its case tables are converted with ToUtf8 and run
 * through both forms. The tests share no state and need no order.
 */
#include "platform/text/char_class.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/text/utf.h"

namespace pellam {
namespace {

TEST(CharClassTest, ClassifiesWithUnicodeSemantics) {
  struct Case {
    char16_t u;
    // At most one flag is set per row, and a digit, an ideograph and a lone surrogate set none.
    // The symbols $, + and ~ must count as punctuation although Unicode files them under symbols.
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
  // Beyond ASCII, Unicode's White_Space set, U+3000 the last of it.
  std::u16string spaces;
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  for (char32_t u = 0x80; u <= 0xFFFF; ++u)
    if (IsSpace(static_cast<char16_t>(u))) spaces += static_cast<char16_t>(u);
  // Units were collected in ascending order, so one comparison catches a missing space as well as
  // an extra one.
  EXPECT_EQ(spaces,
            u"\x85\xA0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A"
            u"\u2028\u2029\u202F\u205F\u3000");
}

TEST(CharClassTest, ControlsAreTheCLibrarysNotFormatCharacters) {
  const std::pair<char16_t, bool> cases[] = {
      {u'\t', true},      {u'\r', true},      {u'\n', true},      {u'\x7F', true},
      {u'\x85', true},    {u'\u2028', true},  {u'\u2029', true},  {u' ', false},
      {u'\u200D', false}, {u'\u00AD', false}, {u'\uFEFF', false}, {u'\xD800', false},
  };
  // The classes overlap: tab and U+0085 are controls here and white space in the test above.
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
  // Needs the Unicode fold: the ASCII set below must keep these same two letters apart.
  EXPECT_TRUE(EqualsIgnoreCase(u"\u00E9t\u00E9", u"\u00C9T\u00C9"));
  EXPECT_FALSE(EqualsIgnoreCase(u"abc", u"abcd"));
  // Shows that folding comes before ordering: by raw value 'a' (0x61) sorts after 'A' (0x41),
  // which would give a positive result.
  EXPECT_LT(CompareIgnoreCase(u"abc", u"ABD"), 0);
  EXPECT_GT(CompareIgnoreCase(u"b", u"A"), 0);
  // When one text is a prefix of the other after folding, the shorter sorts first.
  EXPECT_LT(CompareIgnoreCase(u"ab", u"AB_"), 0);
}

// The ASCII set folds A-Z and nothing else: the neighbours of the letter
// ranges, Latin-1 and full-width letters, the Kelvin sign and dotted capital I
// (which a Unicode fold takes to "k" and "i"), and UTF-8 bytes stay apart.
TEST(CharClassTest, AsciiSetFoldsOnlyAsciiLetters) {
  struct Case {
    std::u16string_view a, b;
    bool equal;
  } cases[] = {
      {u"Content-Length", u"content-length", true},
      {u"REGSERVER", u"regserver", true},
      {u"", u"", true},
      {u"@[`{", u"@[`{", true},
      {u"@", u"`", false},  // 0x40 and 0x60: one case bit apart, no letters
      {u"[", u"{", false},
      {u"\u00C9", u"\u00E9", false},  // E with acute
      {u"\uFF21", u"\uFF41", false},  // full-width A
      {u"\u212A", u"k", false},       // Kelvin sign
      {u"\u0130", u"i", false},       // capital I with dot above
      {u"abc", u"abcd", false},
      {u"abc", u"abd", false},
  };
  for (const Case& c : cases) {
    const std::string a8 = ToUtf8(c.a), b8 = ToUtf8(c.b);
    EXPECT_EQ(EqualsIgnoreAsciiCase(c.a, c.b), c.equal) << a8 << " / " << b8;
    // Swapped arguments catch a fold applied to one side only, as with the Kelvin sign against
    // "k".
    EXPECT_EQ(EqualsIgnoreAsciiCase(c.b, c.a), c.equal) << b8 << " / " << a8;
    EXPECT_EQ(EqualsIgnoreAsciiCase(a8, b8), c.equal) << a8 << " / " << b8;
    // Lowered strings must agree with the comparison, so that either way of matching gives the
    // same answer.
    EXPECT_EQ(AsciiToLower(c.a) == AsciiToLower(c.b), c.equal) << a8 << " / " << b8;
    EXPECT_EQ(AsciiToLower(a8) == AsciiToLower(b8), c.equal) << a8 << " / " << b8;
  }
  for (int u = 0; u < 0x10000; ++u) {
    const char16_t lowered = AsciiToLower(static_cast<char16_t>(u));
    EXPECT_EQ(lowered, u >= 'A' && u <= 'Z' ? u + 0x20 : u) << u;
  }
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // Where char is signed, bytes from 0x80 up are negative, so the expected value is c and not b.
    EXPECT_EQ(AsciiToLower(c), b >= 'A' && b <= 'Z' ? static_cast<char>(b + 0x20) : c) << b;
  }
  EXPECT_EQ(AsciiToLower(u"\u00C9COLE \uFF21B"), u"\u00C9cole \uFF21b");
  // Kept apart from "COLE" because a hex escape takes every hex digit that follows, and the C
  // would join \x89.
  const std::string e_acute = "\xC3\x89";  // UTF-8
  EXPECT_EQ(AsciiToLower(e_acute + "COLE"), e_acute + "cole");
}

TEST(CharClassTest, AsciiSetMatchesEnds) {
  struct Case {
    std::u16string_view text, part;
    bool starts, ends;
  } cases[] = {
      {u"File:///C:/Data.ZDU", u"file:///", true, false},
      {u"File:///C:/Data.ZDU", u".zdu", false, true},
      {u"abc", u"", true, true},
      {u"", u"", true, true},
      {u"ab", u"abc", false, false},  // longer than the text
      {u"\u00C9t\u00C9", u"\u00E9", false, false},
      {u"aXa", u"A", true, true},
  };
  for (const Case& c : cases) {
    const std::string text8 = ToUtf8(c.text), part8 = ToUtf8(c.part);
    // An empty part matches at both ends, even in an empty text.
    EXPECT_EQ(StartsWithIgnoreAsciiCase(c.text, c.part), c.starts) << text8 << " / " << part8;
    EXPECT_EQ(StartsWithIgnoreAsciiCase(text8, part8), c.starts) << text8 << " / " << part8;
    EXPECT_EQ(EndsWithIgnoreAsciiCase(c.text, c.part), c.ends) << text8 << " / " << part8;
  }
}

}  // namespace
}  // namespace pellam
