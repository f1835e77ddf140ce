/*
 * Checks XmlWriter's static helpers for names and escaping first, then whole documents built from
 * its tag calls. The last test feeds the writer's output to XmlDocument, so it depends on both
 * classes agreeing about escapes and whitespace.
 */
#include "platform/xml/xml_writer.h"

#include <gtest/gtest.h>

#include "platform/base/hresult.h"
#include "platform/base/hresult_exception.h"
#include "platform/xml/xml_document.h"

namespace pellam {
namespace {

TEST(XmlWriterTest, NameRuleKeepsLengthAndLeadingSlash) {
  // A digit in first place becomes X, also after a leading slash (/9a gives /Xa). A slash further
  // on becomes a hyphen like other disallowed characters, one for one, so the length stays.
  const struct {
    std::u16string_view name;
    std::u16string_view made;
  } cases[] = {
      {u"Base Form", u"Base-Form"},
      {u"1st", u"Xst"},
      {u"/Entries", u"/Entries"},
      {u"/9a", u"/Xa"},
      {u"", u""},
      {u"/", u"/"},
      {u"a_b.c-d", u"a-b-c-d"},
      {u"単数形", u"単数形"},
      {u"x/y", u"x-y"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlWriter::MakeName(c.name), c.made) << c.made.size();
}

TEST(XmlWriterTest, EscapesTheFiveAndCarriageReturn) {
  EXPECT_EQ(XmlWriter::Escape(u"a&b<c>d'e\"f"), u"a&amp;b&lt;c&gt;d&apos;e&quot;f");
  // An XML parser turns a literal CR LF into LF, so CR has to be written as a reference to
  // survive.
  EXPECT_EQ(XmlWriter::Escape(u"\tx\r\ny"), u"\tx&#13;\ny");
  // With true, tab and LF are escaped too, because a parser turns them into spaces inside
  // attribute values.
  EXPECT_EQ(XmlWriter::Escape(u"\tx\r\ny", true), u"&#9;x&#13;&#10;y");
  EXPECT_EQ(XmlWriter::Escape(u"日本\U0001F600"), u"日本\U0001F600");
  for (std::u16string_view good : {u"", u"\tx\r\ny", u"a&<>'\"", u"日本\U0001F600\uFFFD"}) {
    EXPECT_TRUE(XmlWriter::Carries(good)) << good.size();
  }
}

TEST(XmlWriterTest, RefusesUnitsXmlCannotCarry) {
  // The NUL case needs an explicit length; as a plain literal it would be an empty view.
  const std::u16string_view bads[] = {
      u"\x01",   u"a\x1F",   u"\uFFFE",  u"\uFFFF",
      u"\xD800", u"x\xDC00", u"\xD800x", std::u16string_view(u"\0", 1)};
  for (std::u16string_view bad : bads) {
    EXPECT_FALSE(XmlWriter::Carries(bad)) << bad.size();
    try {
      XmlWriter::Escape(bad);
      ADD_FAILURE() << "accepted a unit of " << bad.size();
    } catch (const HresultException& e) {
      EXPECT_EQ(e.hr(), E_INVALIDARG);
    }
  }
}

// Replacing instead of refusing: the text is appended after what `out`
// holds, forbidden units left out, lone surrogates become U+FFFD, pairs and
// the escapes stay as Escape writes them.
TEST(XmlWriterTest, AppendsWithUnitsXmlCannotCarryReplaced) {
  // The literal with 01 is split because b is a hex digit and would otherwise join the escape. In
  // the case with DC00 and D83D, the lone high surrogate stands before a real pair: it is replaced
  // and the pair stays whole.
  const struct {
    std::u16string_view text;
    std::u16string_view appended;
  } cases[] = {
      {u"", u""},
      {u"日本\U0001F600&<>", u"日本\U0001F600&amp;&lt;&gt;"},
      {u"a\x01"
       u"b\x1F",
       u"ab"},
      {u"\uFFFE\uFFFFx", u"x"},
      {std::u16string_view(u"\0z", 2), u"z"},
      {u"\xD800", u"\uFFFD"},
      {u"x\xDC00\xD83D\U0001F600", u"x\uFFFD\uFFFD\U0001F600"},
      {u"\xD800\r\n", u"\uFFFD&#13;\n"},
  };
  for (const auto& c : cases) {
    // The existing content shows that the call appends and leaves earlier text unescaped.
    std::u16string out = u"<seg>";
    XmlWriter::AppendEscaped(out, c.text, false, XmlWriter::Uncarried::kReplace);
    EXPECT_EQ(out, u"<seg>" + std::u16string(c.appended)) << c.text.size();
  }
}

TEST(XmlWriterTest, WritesIndentedLinesEndingInCrLf) {
  XmlWriter writer;
  writer.Declaration();
  // The first argument is the depth, written as that many tabs.
  writer.StartTag(0, u"Root", u"version", u"3.5");
  writer.StartTag(1, u"Entries");
  writer.TextElement(2, u"Base Form", u"a&b");
  // Empty text still gives a start and an end tag, not the short form.
  writer.TextElement(2, u"POS", u"");
  writer.EndTag(1, u"Entries");
  writer.EndTag(0, u"Root");
  EXPECT_EQ(writer.text(),
            u"<?xml version=\"1.0\"?>\r\n<Root version=\"3.5\">\r\n\t<Entries>\r\n"
            u"\t\t<Base-Form>a&amp;b</Base-Form>\r\n\t\t<POS></POS>\r\n\t</Entries>\r\n"
            u"</Root>\r\n");
}

TEST(XmlWriterTest, WhatIsWrittenReadsBackUnchanged) {
  // Picks texts a parser could alter: bare CR, CR LF, tabs, and values of nothing but whitespace.
  const std::u16string_view texts[] = {
      u"plain",  u" leading and trailing ", u"\t",        u"  ",         u"a\r\nb\rc\nd",
      u"<&>'\"", u"漢字かなカナ",           u"繁體 简体", u"\U00020000", u"",
  };
  for (std::u16string_view text : texts) {
    XmlWriter writer;
    writer.StartTag(0, u"r", u"a", text);
    writer.TextElement(1, u"t", text);
    writer.EndTag(0, u"r");
    const XmlDocument document(writer.text());
    EXPECT_EQ(document.Root().Attribute(u"a"), std::u16string(text));
    // Must stop the test on failure, since the next line indexes the first child.
    ASSERT_EQ(document.Root().Children().size(), 1u);
    EXPECT_EQ(document.Root().Children()[0].Text(), text);
  }
}

}  // namespace
}  // namespace pellam
