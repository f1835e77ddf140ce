/*
 * Passes small pages to HtmlBodyText and compares the plain text that comes back: hidden elements
 * dropped, white space collapsed, tags turned into line breaks or tabs, references decoded. The
 * rows do not depend on each other, so a new rule needs just a new row.
 */
#include "batch/documents/html_text.h"

#include <gtest/gtest.h>

#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

TEST(HtmlTextTest, TheBodyShowsItsTextOnLinesAsBlocksSetThem) {
  struct Case {
    const char* name;
    std::u16string html;
    // Lines end in CR LF. A paragraph edge gives a blank line and a div, li or tr edge a single
    // break, with none at either end of the text. A br just before </p> adds nothing:
    // "a<br></p><p>b" gives the same text as without it.
    std::u16string text;
  } cases[] = {
      {"head, title and script hidden",
       u"<HTML><HEAD><TITLE>T</TITLE><script>var a = '<p>x</p>';</script></HEAD>"
       u"<BODY>本文。</BODY></HTML>",
       u"本文。"},
      {"style and comment hidden", u"<style>p{}</style>a<!-- <p>b</p> -->c", u"ac"},
      {"declaration and processing instruction", u"<!DOCTYPE html><?xml x?>a", u"a"},
      {"white space collapsed", u"  a \r\n\t b  ", u"a b"},
      {"inline elements run on", u"<p>私たちの<EM>学校</EM>。</p>", u"私たちの学校。"},
      {"paragraphs set apart", u"<p>一。</p>\n<p>二。</p><h1>三</h1>四",
       u"一。\r\n\r\n二。\r\n\r\n三\r\n\r\n四"},
      {"blocks on their own lines", u"<div>a</div><ul><li>b<li>c</ul>d", u"a\r\nb\r\nc\r\nd"},
      {"line break", u"a<br>b<BR/>c<br><br>d", u"a\r\nb\r\nc\r\n\r\nd"},
      {"a break before a block counts", u"<p>a<br></p><p>b</p>", u"a\r\n\r\nb"},
      {"table cells by tabs", u"<table><tr><td>a</td><td>b</td></tr><tr><th>c<th>d</table>",
       u"a\tb\r\nc\td"},
      {"preformatted kept", u"<pre>\n a  b\r\n c</pre>d", u" a  b\r\n c\r\nd"},
      {"textarea kept raw", u"<textarea>x <b> y</textarea>", u"x <b> y"},
      {"references", u"x &lt; y &amp;&amp; &quot;z&quot; &#x65E5;&#26412; &copy2008",
       u"x < y && \"z\" 日本 ©2008"},
      {"no-break space stays", u"a&nbsp;&nbsp;b", u"a\u00A0\u00A0b"},
      {"unknown references are text", u"&bogus; &; &# &#x; &", u"&bogus; &; &# &#x; &"},
      {"astral reference", u"&#128512;", u"\U0001F600"},
      {"a < that starts no tag", u"a < b <3 c<", u"a < b <3 c<"},
      {"quoted > inside an attribute", u"<img alt=\"a > b\" src='c>d'>e", u"e"},
      {"unclosed comment ends the page", u"a<!-- b", u"a"},
      {"unclosed script ends the page", u"a<script>b", u"a"},
      {"end tag of script needs its name", u"<script>if (a</scripts) x</script >b", u"b"},
      {"text before the body outside the head", u"<title>t</title>a<body>b", u"ab"},
      {"plaintext takes the rest", u"<plaintext><p>a</p>", u"<p>a</p>"},
      {"empty", u"", u""},
  };
  // Both sides become UTF-8 so that a failure prints readable text, with the row's name beside it.
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(HtmlBodyText(c.html)), ToUtf8(c.text)) << c.name;
}

}  // namespace
}  // namespace pellam::batch
