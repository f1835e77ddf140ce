/*
 * Feeds page heads to FindHtmlCharset and compares the name it finds, spelled as in the page, with
 * an empty string for none. A charset counts inside a meta tag, not in running text.
 */
#include "batch/documents/html_charset.h"

#include <gtest/gtest.h>

namespace pellam::batch {
namespace {

TEST(HtmlCharsetTest, FindsTheDeclaredCharset) {
  struct Case {
    std::string head;
    std::string charset;
  } cases[] = {
      {"<html><head><meta charset=\"Shift_JIS\"></head>", "Shift_JIS"},
      {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; Charset=euc-jp\">", "euc-jp"},
      {"<meta http-equiv=content-type content='text/html;charset = big5'>", "big5"},
      {"<meta charset=utf-8/>", "utf-8"},
      {"<meta name=\"description\" content=\"charset\"><meta charset=\"gb2312\">", "gb2312"},
      {"<p>charset=utf-8</p>", ""},
      {"<meta charset=", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindHtmlCharset(c.head), c.charset) << c.head;
  // A page that cannot be opened gives the same empty answer, not an exception.
  EXPECT_EQ(ReadHtmlCharset("/nonexistent/page.htm"), "");
}

}  // namespace
}  // namespace pellam::batch
