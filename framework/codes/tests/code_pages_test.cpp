/*
 * Checks the path from a language name or raw bytes to a code page and on to UTF-16 text: the
 * mappings, the installed list, the scan for Japanese encodings, detection and decoding. Tables of
 * cases drive the scan, detection and decoding tests, and a failure there prints the bytes. Some
 * results depend on the system the tests run on, namely its ANSI code page and the code pages it
 * converts.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "framework/app/app_exceptions.h"
#include "framework/codes/code_pages.h"

namespace pellam::framework {
namespace {

using namespace std::string_view_literals;

// Names match by exact case, so "japanese" falls to charset 0 and page 1252 like the empty name.
// English shares 128 and 932 with Japanese.
TEST(CodePagesTest, LanguagesMapToCharsetsAndCodePages) {
  struct Case {
    std::u16string_view language;
    int charset;
    UINT code_page;
  } cases[] = {
      {u"Japanese", 128, 932}, {u"Korean", 129, 949},   {u"Arabic", 178, 1256},
      {u"ChineseS", 134, 936}, {u"ChineseT", 136, 950}, {u"Russian", 204, 1251},
      {u"English", 128, 932},  {u"japanese", 0, 1252},  {u"", 0, 1252},
  };
  for (const Case& c : cases) {
    const std::string name(c.language.begin(), c.language.end());
    EXPECT_EQ(CharsetOfLanguage(c.language), c.charset) << name;
    EXPECT_EQ(CodePageOfLanguage(c.language), c.code_page) << name;
  }
  EXPECT_EQ(CodePageOfCharset(130), 1361u);
  EXPECT_EQ(CodePageOfCharset(238 + 0x100), 1250u);  // the low 8 bits count
  EXPECT_EQ(CodePageName(51932), u"51932");
  EXPECT_TRUE(IsUnicodeCodePage(1200));
  // 1201 does not count here, although DetectCodePage returns it and DecodeText reads it.
  EXPECT_FALSE(IsUnicodeCodePage(1201));
}

TEST(CodePagesTest, InstalledCodePagesIncludeTheOnesConvertedHere) {
  EXPECT_TRUE(IsCodePageInstalled(932));
  EXPECT_TRUE(IsCodePageInstalled(50220));
  EXPECT_TRUE(IsCodePageInstalled(51932));
  EXPECT_TRUE(IsCodePageInstalled(1200));
  EXPECT_TRUE(IsCodePageNameInstalled(u"949"));
  // The pages of the languages and of the charsets documents declare.
  for (UINT code_page : {1361u, 708u, 866u, 20866u, 28592u, 50225u, 52936u, 65000u})
    EXPECT_TRUE(IsCodePageInstalled(code_page)) << code_page;
  EXPECT_FALSE(IsCodePageInstalled(437));
  // "0932" is the number 932 but not its name, so names have to be passed without padding.
  EXPECT_FALSE(IsCodePageNameInstalled(u"0932"));
}

// The scan and JapaneseCodeTypeDetector answer differently on the same bytes: B0 A1 gives kEucJp
// here but leaves the detector undecided, and ESC $ B gives kIso2022Jp here but kJis0208 there.
// The scan also has no undecided result in these cases; empty text is kPlain.
TEST(CodePagesTest, ScanJapaneseCodeTypeReadsTheTellingBytes) {
  using T = JapaneseCodeType;
  struct Case {
    std::string_view bytes;
    T type;
  } cases[] = {
      {"", T::kPlain},
      {"plain text\r\n", T::kPlain},
      {"\x1B$B", T::kIso2022Jp},
      {"ab\x1B$@", T::kIso2022Jp},
      {"\x1B$(D", T::kIso2022Jp},
      {"\x1B&@\x1B$B", T::kIso2022Jp},
      {"\x1BK", T::kJisKanjiIn},
      {"\x1B(B", T::kPlain},
      {"\x1B$", T::kPlain},         // cut off at the end
      {"\x1B$\x82", T::kShiftJis},  // the byte that broke the escape still counts
      {"\x1B&@\x1B(\xB0", T::kEucJp},
      {"\x82\xA0", T::kShiftJis},
      {"\xB0\xA1", T::kEucJp},
      {"\xB0\xA1\x82", T::kShiftJis},  // a later 80-A0 byte decides Shift-JIS
      {"\xA4\xFD", T::kEucJp},
      {"a\xFF\x82", T::kPlain},  // FF ends the scan
      {"\xA1\xFF\x82", T::kEucJp},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanJapaneseCodeType(c.bytes), c.type)
        << testing::PrintToString(std::string(c.bytes));
  }
}

// Covers the order of decision: the mark, then the language, then the scan. The same B0 A1 is 949
// as Korean but 51932 as Japanese or unknown text. The rows that expect 65001 without a mark hold
// only where the system's ANSI code page is 65001.
TEST(CodePagesTest, DetectCodePageByMarkLanguageAndScan) {
  // The mark and the letter after it are separate literals, because \xFE followed directly by a
  // would be read as one longer hex escape.
  struct Case {
    std::string_view bytes;
    std::u16string_view language;
    UINT code_page;
  } cases[] = {
      {"\xFF\xFE"
       "a",
       u"Japanese", 1200},
      {"\xFE\xFF", u"Korean", 1201},
      {"\xEF\xBB\xBF"
       "a",
       u"", 65001},
      {"\xFF", u"Japanese", 932},  // one byte is no mark
      {"\x1B$B0!", u"", 50220},
      {"\xB0\xA1", u"", 51932},
      {"ascii", u"", 65001},            // the ANSI code page
      {"\x1B$B0!", u"English", 65001},  // ANSI is not 932 here: no scan
      {"\xB0\xA1", u"Korean", 949},
      {"\xB0\xA1", u"Japanese", 51932},
      {"\x82\xA0", u"Japanese", 932},
      {"ascii", u"ChineseT", 950},
      {"ascii", u"Klingon", 1252},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectCodePage(c.bytes, c.language), c.code_page)
        << testing::PrintToString(std::string(c.bytes));
  }
}

// A lone FF is no mark: under 1200 it is half a unit and gives nothing, under 1252 it is the
// character U+00FF.
TEST(CodePagesTest, DecodeTextHonoursByteOrderMarksWhateverTheCodePage) {
  // Literals with NUL bytes need the sv suffix, which keeps their full length; without it the view
  // would end at the first NUL and the case would test less text.
  struct Case {
    std::string_view bytes;
    UINT code_page;
    std::u16string_view text;
  } cases[] = {
      {"\xFF\xFE"
       "A\0"sv,
       1200, u"A"},
      {"\xFF\xFE"
       "A\0"sv,
       932, u"A"},                               // UTF-16 whatever the code page
      {"\xFE\xFF\x4E\x9C\0"sv, 932, u"\u4E9C"},  // big-endian, odd byte ignored
      {"\xFE\xFF\x4E\x9C", 1200, u"\u4E9C"},
      {"A\0B\0"sv, 1200, u"AB"},
      {"\0A\0B"sv, 1201, u"AB"},
      {"\xEF\xBB\xBF\xE4\xBA\x9C", 65001, u"\u4E9C"},
      {"\xEF\xBB\xBF\xE4\xBA\x9C", 932, u"\u4E9C"},  // UTF-8 mark: UTF-8
      {"\x88\x9F", 932, u"\u4E9C"},
      {"\xB0\xA1", 51932, u"\u4E9C"},
      {"\x1B$B0!\x1B(B", 50220, u"\u4E9C"},
      {"\xB0\xA1", 936, u"\u554A"},
      // NUL bytes are text, not an end, in every decoder.
      {"A\0\x88\x9F"sv, 932, u"A\0\u4E9C"sv},
      {"\xA4\xA2\0\xA4\xA4"sv, 51932, u"\u3042\0\u3044"sv},
      {"\x1B$B$\"\x1B(B\0\x1B$B$$\x1B(B"sv, 50220, u"\u3042\0\u3044"sv},
      {"\xB0\xA1\0\xB0\xA1"sv, 936, u"\u554A\0\u554A"sv},
      {"a\0\xE9"sv, 1252, u"a\0\u00E9"sv},
      {"a\0\xC3\xA9"sv, 65001, u"a\0\u00E9"sv},
      {"a\0\0\0b\0"sv, 1200, u"a\0b"sv},
      {"\0a\0\0\0b"sv, 1201, u"a\0b"sv},
      {"\xEF\xBB\xBF"
       "A\0B"sv,
       932, u"A\0B"sv},
      {"", 932, u""},
      {"\xFF", 1200, u""},
      {"\xFF", 1252, u"\u00FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeText(c.bytes, c.code_page), c.text)
        << testing::PrintToString(std::string(c.bytes)) << " " << c.code_page;
  }
}

}  // namespace
}  // namespace pellam::framework
