// The state chain (open elements at the end of a text, from an earlier
// state) and the document-type reader, over small texts and the SGML fixture.
#include "engine/chain/markup/sgml_state_chain.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/chain/markup/sgml_doc_type_consumer.h"
#include "engine/chain/markup/string_token_source.h"
#include "engine/testing/test_error_sink.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

using Strings = std::vector<std::u16string>;

// Opens in binary mode so that line ends reach the reader unchanged. A file that can't be opened
// yields an empty string, which shows up only as a failed comparison in the case that uses it.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(PELLAM_TEST_DATA_DIR) + "/markup/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The earlier state has the same form as the result, so the outcome of one run can be handed to
// the next as its start. A report to the error sink fails the calling test.
Strings HtmlState(std::u16string text, const Strings& previous = {}) {
  StringTokenSource head(std::move(text), nullptr, nullptr);
  RecordingErrorSink errors;
  Strings state = RunHTMLStateChain(head, &errors, previous);
  EXPECT_TRUE(errors.reports.empty());
  return state;
}

TEST(SGMLStateChainTest, HtmlStateFollowsTheOpenElements) {
  // A state lists the open start tags from the outermost in, as written with their attributes, and
  // closes with an empty string. When nothing is open the list is empty and that last entry is
  // missing too.
  const Strings html_body_p = {u"<html>", u"<body>", u"<p class=x>", u""};
  struct Case {
    const char* what;
    Strings previous;
    std::u16string text;
    Strings expected;
  };
  // The earlier state is treated as if its tags had just been read. With <html>, <body> and <p
  // class=x> open, "x</body>" takes away both <p class=x> and <body>, leaving <html> and the
  // closing empty string. The <b> case shows that an open tag may be left out of the state because
  // of how the scheme marks it.
  const Case cases[] = {
      {"ends inside P of BODY of HTML", {}, u"<html><body><p class=x>Some text", html_body_p},
      {"no markup, no state", {}, u"Only text.", {}},
      {"empty text", {}, u"", {}},
      {"closed elements leave nothing", {}, u"<html><body><p>a</p></body></html>", {}},
      {"an earlier state goes on", html_body_p, u"more text", html_body_p},
      {"closing P of an earlier state",
       html_body_p,
       u"end.</p> after",
       {u"<html>", u"<body>", u""}},
      {"closing BODY closes the P inside", html_body_p, u"x</body>", {u"<html>", u""}},
      {"DONTCOPY markup is not recorded", {}, u"<p><b>bold", {u"<p>", u""}},
      {"references are text", {}, u"<div>&amp;&lt;x&gt;", {u"<div>", u""}},
      // A comment is markup the scheme calls empty: it encloses nothing.
      {"a comment encloses nothing", {}, u"<p><!-- <div> -->x", {u"<p>", u""}},
      {"the end of a list closes its items", {}, u"<div><ul><li>a<li>b</ul>c", {u"<div>", u""}},
      {"an element without text closes", {}, u"<p>x<a></a>", {u"<p>", u""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HtmlState(c.text, c.previous), c.expected) << c.what;
  }
}

// The scheme's rules decide the state: atomic elements hide their content,
// and an end tag closes the elements inside it (without a scheme, all).
TEST(SGMLStateChainTest, SgmlStateFollowsTheSchemeFile) {
  const std::string location =
      std::string("file:///") + PELLAM_TEST_DATA_DIR + "/markup/article.scheme";
  struct Case {
    const char* what;
    std::u16string text;
    Strings with_scheme;
    Strings without_scheme;
  };
  // The second case reaches the same state by two routes. With the scheme, <para> is mere content
  // of the atomic element and is never opened; without it, <para> is opened and then closed by
  // </programlisting>, which encloses it.
  const Case cases[] = {
      {"open elements",
       u"<sect1 id=s><title>T</title><para>text",
       {u"<sect1 id=s>", u"<para>", u""},
       {u"<sect1 id=s>", u"<para>", u""}},
      {"an atomic element hides its markup",
       u"<sect1><programlisting>a <para> b</programlisting>c",
       {u"<sect1>", u""},
       {u"<sect1>", u""}},
      {"closing SECT1 closes the elements inside it",
       u"<sect1><para>a<title>b</sect1>c",
       {},
       {}},
  };
  for (const Case& c : cases) {
    for (const bool scheme : {true, false}) {
      // A fresh source for each of the two runs, because a run reads its source to the end.
      StringTokenSource head(c.text, nullptr, nullptr);
      RecordingErrorSink errors;
      EXPECT_EQ(RunSGMLStateChain(head, scheme ? location : "", &errors, {}),
                scheme ? c.with_scheme : c.without_scheme)
          << c.what << (scheme ? "" : " (no scheme)");
      EXPECT_TRUE(errors.reports.empty()) << c.what;
    }
  }
}

TEST(SGMLStateChainTest, AMissingSchemeIsReportedAndTheRunGoesOn) {
  StringTokenSource head(u"<a><b>text", nullptr, nullptr);
  RecordingErrorSink errors;
  // After the failed load both tags are still tracked, just as with no scheme at all. The state
  // must come out complete although an error was recorded.
  EXPECT_EQ(RunSGMLStateChain(head, "file:///no/such/scheme.mks", &errors, {}),
            (Strings{u"<a>", u"<b>", u""}));
  EXPECT_EQ(errors.Codes(), std::vector<int>{kErrorSchemeNotFound});

  StringTokenSource unnamed(u"<a>text", nullptr, nullptr);
  // An empty location is a valid request for no scheme, unlike the unreadable one above, and here
  // it works with a null error sink.
  EXPECT_EQ(RunSGMLStateChain(unnamed, "", nullptr, {}), (Strings{u"<a>", u""}))
      << "no scheme: no rules, nothing reported";
}

std::u16string DocType(std::u16string text) {
  StringTokenSource head(std::move(text), nullptr, nullptr);
  TokenAllocator allocator;
  // The source is built without an allocator, so the reader is handed one separately.
  return ReadSGMLPublicDocType(head, allocator);
}

TEST(SGMLDocTypeTest, ThePublicOrSystemIdentifierIsRead) {
  struct Case {
    const char* what;
    std::u16string text;
    std::u16string expected;
  };
  // The search passes over text, tags and comments until it meets a declaration, and that one
  // settles the result even if it has no usable identifier. So "<!doctype a public" gives an empty
  // string and the well-formed declaration after it is not used. A comment is searched as well:
  // one that holds a full declaration yields its identifier "c", while "<!-- note -->" is passed.
  const Case cases[] = {
      {"public identifier", u"<!DOCTYPE article PUBLIC \"-//A//DTD A//EN\"><article>",
       u"-//A//DTD A//EN"},
      {"public before system", u"<!DOCTYPE a PUBLIC '-//P//EN' 'a.dtd'>", u"-//P//EN"},
      {"system only", u"<!DOCTYPE doc SYSTEM \"doc.dtd\">", u"doc.dtd"},
      {"white space of every kind", u"<!DOCTYPE\r\n\ta.b-c\f PUBLIC\n  \"x y\">", u"x y"},
      {"after leading text and markup", u"text <p>x</p> <!DOCTYPE d PUBLIC \"late\">", u"late"},
      {"lower-case keyword stops the reader", u"<!doctype a public \"x\"><!DOCTYPE b PUBLIC \"y\">",
       u""},
      {"lower-case PUBLIC", u"<!DOCTYPE a public \"x\">", u""},
      {"no keyword", u"<!DOCTYPE a>", u""},
      {"an unparsable declaration still ends the search",
       u"<!DOCTYPE a [ ]><!-- <!DOCTYPE b PUBLIC \"c\"> -->", u""},
      {"declaration in a comment", u"<!-- <!DOCTYPE a PUBLIC \"c\"> --><p>", u"c"},
      {"comments without one are passed", u"<!-- note --><!DOCTYPE a PUBLIC \"r\">", u"r"},
      {"the SGML fixture", ToUtf16(ReadFixture("article.sgml")), u"-//OASIS//DTD DocBook V4.1//EN"},
      {"no declaration", u"<p>text</p>", u""},
      {"empty text", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DocType(c.text), c.expected) << c.what;
  }
}

// The return value tells whether an identifier was found, and the output is written only then.
// Callers need the return value to tell an empty identifier, which counts as found, from a failed
// extraction.
TEST(SGMLDocTypeTest, ExtractionNeedsEveryPartOfTheDeclaration) {
  struct Case {
    std::u16string_view text;
    bool found;
    std::u16string_view id;
  };
  // In the SYSTEMX case the keyword matches the first six letters, the X after it becomes the
  // delimiter, and the text up to the next X is 'b' with its apostrophes. A delimiter that isn't
  // repeated means no identifier, as in the case with "id" left open.
  const Case cases[] = {
      {u"<!DOCTYPE a PUBLIC \"id\">", true, u"id"},
      {u"<!DOCTYPE a PUBLIC |id|", true, u"id"},  // any first character delimits
      {u"<!DOCTYPE a PUBLIC \"\"", true, u""},
      {u"<!DOCTYPE a PUBLIC \"id", false, u""},
      {u"<!DOCTYPE a PUBLIC ", false, u""},
      {u"<!DOCTYPE a PUBLIC", false, u""},
      {u"<!DOCTYPE a", false, u""},
      {u"<!DOCTYPE ", false, u""},
      {u"<!DOCTYPE", false, u""},
      {u"<!DOCTYPE a SYSTEMX'b'X", true, u"'b'"},  // the keyword is a prefix test
      {u"<!doctype a PUBLIC \"id\">", false, u""},
      {u"", false, u""},
  };
  for (const Case& c : cases) {
    // Preset to a marker value, so that a failed extraction that still wrote or cleared the output
    // would be noticed.
    std::u16string id = u"untouched";
    EXPECT_EQ(SGMLDocTypeConsumer::ExtractDocTypeId(c.text, id), c.found) << ToUtf8(c.text);
    EXPECT_EQ(id, c.found ? c.id : u"untouched") << ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace pellam::chain
