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

}  // namespace
}  // namespace pellam
