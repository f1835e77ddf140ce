/*
 * Checks that XmlDocument exposes the parsed tree through its elements and reports malformed input
 * by exception, with a line and a column.
 */
#include "platform/xml/xml_document.h"

#include <gtest/gtest.h>

namespace pellam {
namespace {

TEST(XmlDocumentTest, ReadsElementsAttributesAndText) {
  const XmlDocument document(
      u"<?xml version=\"1.0\"?>\r\n<a v=\"1\">\r\n\t<b>x<i>y</i><![CDATA[<z>]]></b>\r\n"
      u"\t<!-- note -->\r\n\t<c/>\r\n</a>\r\n");
  const XmlElement root = document.Root();
  EXPECT_EQ(root.Name(), u"a");
  EXPECT_EQ(root.Attribute(u"v"), u"1");
  EXPECT_EQ(root.Attribute(u"w"), std::nullopt);
  const auto children = root.Children();
  // The comment and the whitespace between the tags do not count as children.
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0].Name(), u"b");
  // Text joins the element's own text, that of the nested i and the CDATA content, in document
  // order.
  EXPECT_EQ(children[0].Text(), u"xy<z>");
  EXPECT_EQ(children[1].Name(), u"c");
  EXPECT_EQ(children[1].Text(), u"");
  ASSERT_TRUE(root.FirstChild());
  EXPECT_EQ(root.FirstChild()->Name(), u"b");
  EXPECT_FALSE(children[1].FirstChild());
  EXPECT_EQ(children[1].WrittenLength(), std::u16string_view(u"<c/>").size());
}

TEST(XmlDocumentTest, MalformedTextNamesWhereItFails) {
  const struct {
    std::u16string_view text;
    size_t line;
  } cases[] = {
      {u"", 1},         {u"   ", 1},        {u"<a>\r\n<b>\r\n</a>", 3},
      {u"<a x=1/>", 1}, {u"<a/>\n<b/>", 2}, {u"not xml", 1},
  };
  for (const auto& c : cases) {
    try {
      XmlDocument document(c.text);
      // ADD_FAILURE records the miss without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "parsed case of line " << c.line;
    } catch (const XmlParseError& e) {
      EXPECT_EQ(e.hr(), kXmlParseError);
      EXPECT_EQ(e.line(), c.line);
      EXPECT_GE(e.column(), 1u);
      EXPECT_TRUE(e.message().starts_with(u"line ")) << e.line();
    }
  }
}

TEST(XmlDocumentTest, ColumnsCountUtf16Units) {
  try {
    XmlDocument document(u"<a>\n日本<b></a>");
    FAIL();
  } catch (const XmlParseError& e) {
    EXPECT_EQ(e.line(), 2u);
    // The second line is nine UTF-16 units long, with the mismatched end tag starting at column 6.
    // The bounds leave open which of its units is reported.
    EXPECT_GT(e.column(), 3u);
    EXPECT_LT(e.column(), 12u);
  }
}

TEST(XmlDocumentTest, LoneSurrogateIsRefused) {
  EXPECT_THROW(XmlDocument(u"<a>\xD800</a>"), HresultException);
}

}  // namespace
}  // namespace pellam
