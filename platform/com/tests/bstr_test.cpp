#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pellam {
namespace {

TEST(BstrTest, KeepsLengthAndEmbeddedNuls) {
  const char16_t text[] = {u'a', 0, u'b'};
  BSTR s = SysAllocStringLen(text, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(BstrView(s), std::u16string_view(text, 3));
  EXPECT_EQ(s[3], 0) << "terminated after the text";
  SysFreeString(s);
}

TEST(BstrTest, NullReadsAsEmptyAndEmptyIsNotNull) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(BstrView(nullptr), u"");
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
  SysFreeString(nullptr);
}

TEST(BstrTest, ByteLengthKeepsOddCountsAndNullDataZeroes) {
  BSTR s = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(s), 3u);
  EXPECT_EQ(SysStringLen(s), 1u);
  SysFreeString(s);
  BSTR zeroed = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(BstrView(zeroed), std::u16string(4, u'\0'));
  SysFreeString(zeroed);
}

TEST(BstrTest, OddByteLengthReadAsTerminatedTextEndsInsideTheString) {
  // Read unit by unit up to a zero unit, as code taking an LPOLESTR does: the
  // last text byte pairs with a zero byte, the next unit must be zero and
  // inside the allocation (the sanitizer build checks the latter).
  for (const char* text : {"a", "abc", "abcdefg"}) {
    const UINT bytes = static_cast<UINT>(std::strlen(text));
    BSTR s = SysAllocStringByteLen(text, bytes);
    ASSERT_NE(s, nullptr);
    std::size_t units = 0;
    while (s[units] != 0) ++units;
    EXPECT_EQ(units, (bytes + 1) / 2) << text;
    SysFreeString(s);
  }
}

TEST(BstrTest, ReAllocAcceptsTextFromTheSameString) {
  BSTR s = SysAllocString(u"hello world");
  ASSERT_TRUE(SysReAllocStringLen(&s, s + 6, 5));
  EXPECT_EQ(BstrView(s), u"world");
  ASSERT_TRUE(SysReAllocStringLen(&s, nullptr, 7)) << "null text keeps what fits";
  EXPECT_EQ(BstrView(s), std::u16string_view(u"world\0\0", 7));
  ASSERT_TRUE(SysReAllocString(&s, u"x"));
  EXPECT_EQ(BstrView(s), u"x");
  EXPECT_FALSE(SysReAllocStringLen(nullptr, u"x", 1));
  SysFreeString(s);
}

TEST(BstrTest, OwnerCopiesMovesAndHandsOut) {
  Bstr a(u"text");
  Bstr b = a;
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(a, b);
  Bstr c = std::move(a);
  EXPECT_TRUE(a.IsNull());
  EXPECT_EQ(c.view(), u"text");
  BSTR out = c.Copy();
  EXPECT_EQ(BstrView(out), u"text");
  SysFreeString(out);
  *c.Receive() = SysAllocString(u"other");
  EXPECT_EQ(c.str(), u"other");
  Bstr null_copy = Bstr();
  EXPECT_TRUE(Bstr(null_copy).IsNull()) << "a null string copies as null";
  Bstr adopted = Bstr::Adopt(c.Detach());
  EXPECT_EQ(adopted.Length(), 5u);
}

// The answer a member gives through a BSTR out parameter, from either kind
// of text: empty stays a real (non-null) string, a null slot is refused and
// a text too long for a BSTR leaves the slot null.
TEST(BstrTest, AnswersAnOutParameter) {
  struct Case {
    std::u16string_view wide;
    std::string_view narrow;
  } cases[] = {
      {u"", ""},
      {u"P21.Engine.1", "P21.Engine.1"},
      {std::u16string_view(u"a\0b", 3), std::string_view("a\0b", 3)},
      {u"caf\u00E9", "caf\xC3\xA9"},
      {u"\uFFFDx", "\xFFx"},  // an ill-formed byte is replaced
  };
  for (const Case& c : cases) {
    BSTR wide = reinterpret_cast<BSTR>(1), narrow = reinterpret_cast<BSTR>(1);
    ASSERT_EQ(AnswerBstr(c.wide, &wide), S_OK);
    ASSERT_EQ(AnswerBstr(c.narrow, &narrow), S_OK);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(BstrView(wide), c.wide);
    EXPECT_EQ(BstrView(narrow), c.wide);
    SysFreeString(wide);
    SysFreeString(narrow);
  }
  EXPECT_EQ(AnswerBstr(u"x", nullptr), E_POINTER);
  EXPECT_EQ(AnswerBstr("x", nullptr), E_POINTER);
  // Only the length is looked at: the text is never read.
  const std::u16string_view too_long(u"x", std::size_t{1} << 31);
  BSTR out = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(AnswerBstr(too_long, &out), E_OUTOFMEMORY);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace pellam
