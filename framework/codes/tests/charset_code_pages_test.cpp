/*
 * Checks the lookups between charset names and code pages in both directions, and the reading of
 * the charset parameter of a content type. Each test runs a table of cases through one function
 * and prints the input of a case that fails. An unknown name has to give nullopt, not a default
 * page, while 1200, which has no name, gives an empty string.
 */
#include "framework/codes/charset_code_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace pellam::framework {
namespace {

TEST(CharsetCodePagesTest, MapsCharsetNamesIgnoringCase) {
  struct Case {
    std::string name;
    // Apart from case a name has to match exactly: a leading space, or a space in place of the
    // hyphen, gives nullopt.
    std::optional<UINT> code_page;
  } cases[] = {
      {"shift_jis", 932},
      {"SHIFT_Jis", 932},
      {"Windows-1252", 1252},
      {"windows-1257", 1257},
      {"windows 1257", std::nullopt},
      {"UTF-8", 65001},
      {" utf-8", std::nullopt},
      {"", std::nullopt},
      {"iso-2022-jp", 50220},
      {"csISO2022JP", 50221},
      {"iso-8859-8", 28598},
      {"iso_8859-8:1988", 1255},
      {"us-ascii", 1252},
      {"unicode", 65001},
      {"EUC-JP", 51932},
      {"big5", 950},
      {"GB2312", 936},
      {"iso-8859-8 visual", 28598},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageOfCharsetName(c.name), c.code_page) << c.name;
}

// The two directions do not mirror each other: shift_jis reads as 932, but 932 is written
// csshiftjis.
TEST(CharsetCodePagesTest, NamesACodePageByItsFirstName) {
  const struct {
    UINT code_page;
    const char* name;
  } cases[] = {
      {65001, "unicode"},  {932, "csshiftjis"}, {1252, "1252"},   {51932, "cseucpkdfmtjapanese"},
      {50220, "iso-2022-jp"}, {936, "chinese"}, {950, "big5"}, {949, "csksc56011987"},
      {1200, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetNameOfCodePage(c.code_page), c.name) << c.code_page;
}

TEST(CharsetCodePagesTest, ReadsTheCharsetParameterOfAContentType) {
  const struct {
    const char* value;
    std::optional<UINT> code_page;
  } cases[] = {
      {"text/html; CHARSET=SHIFT_JIS", 932},
      {"text/html;charset=euc-jp", 51932},
      {"text/html; charset=gbk; q=1", 936},
      {"text/html; charset=big5 ", 950},
      {"text/html; charset=no-such-set", std::nullopt},
      {"text/html", std::nullopt},
      {"", std::nullopt},
      // A quotation mark ends the name at once; quoting the whole value does not.
      {"text/html; charset=\"utf-8\"", std::nullopt},
      {"\"text/html; charset=utf-8\"", 65001},
      {"text/html; charset=euc-kr\tx", 949},
  };
  // A semicolon, a space or a tab ends the name, so "gbk; q=1" gives 936.
  for (const auto& c : cases) EXPECT_EQ(CodePageOfContentType(c.value), c.code_page) << c.value;
}

}  // namespace
}  // namespace pellam::framework
