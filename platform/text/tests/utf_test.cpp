/*
 * Checks the UTF-8 and UTF-16 conversions in both directions. The functions that take a policy
 * return nothing when refusing ill-formed input; ToUtf8 and ToUtf16 put U+FFFD in its place.
 */
#include "platform/text/utf.h"

#include <gtest/gtest.h>

namespace pellam {
namespace {

TEST(UtfTest, RoundTripsWellFormedText) {
  const std::u16string cases[] = {u"", u"abc", u"日本語のテキスト", u"繁體中文", u"a\0b",
                                  u"\U0001F600 emoji", u"\uFFFF\u0080\u07FF\u0800"};
  for (const auto& text : cases) {
    auto utf8 = Utf16ToUtf8(text, BadUnits::kRefuse);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(Utf8ToUtf16(*utf8, BadUnits::kRefuse), text);
  }
  // Worked by hand: E9 splits into 3 and 29 hex, giving C3 A9.
  EXPECT_EQ(ToUtf8(u"\u00e9\u65e5"), "\xC3\xA9\xE6\x97\xA5");
  EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(UtfTest, LoneSurrogatesFollowThePolicy) {
  const std::u16string bad[] = {std::u16string(1, u'\xD800'), std::u16string(1, u'\xDC00'),
                                std::u16string(u"a\xD83D") + u"b"};
  for (const auto& text : bad) {
    EXPECT_FALSE(Utf16ToUtf8(text, BadUnits::kRefuse));
    EXPECT_NE(ToUtf8(text).find("\xEF\xBF\xBD"), std::string::npos);
  }
}

TEST(UtfTest, IllFormedUtf8FollowsThePolicy) {
  // Bytes that can begin no valid sequence are replaced one by one, so the encoded surrogate ED A0
  // 80 gives three: A0 may not follow ED. E6 97 is a valid beginning cut short and gives one.
  struct Case {
    const char* bytes;
    const char16_t* replaced;
  } cases[] = {
      {"\x80", u"\uFFFD"},                    // lone continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"a\xE6\x97", u"a\uFFFD"},              // truncated
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Utf8ToUtf16(c.bytes, BadUnits::kRefuse)) << c.bytes;
    EXPECT_EQ(ToUtf16(c.bytes), c.replaced) << c.bytes;
  }
}

}  // namespace
}  // namespace pellam
