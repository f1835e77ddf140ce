/*
 * Checks the stages around the output end of the markup chain by pulling tokens through them and
 * comparing tokens, stored texts or the joined text. Each test builds its input from a token list
 * or by tokenizing a document, puts one stage behind it and drains that stage. The fixture's
 * allocator, text store and markup tags are shared by source, stage and checks, so a token can be
 * compared by identity while its text is read from the store. The stages work only when pulled, so
 * settings come before the draining and checks of databases or texts after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/chain/markup/compound_token_database.h"
#include "engine/chain/markup/html_ref_substituter.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/markup/string_token_source.h"
#include "engine/chain/output/html_char_set_filter.h"
#include "engine/chain/output/html_start_of_body_filter.h"
#include "engine/chain/output/no_translate_expander.h"
#include "engine/chain/output/sentence_retriever.h"
#include "engine/testing/list_source.h"
#include "engine/testing/markup_test_support.h"

namespace pellam::chain {
namespace {

using testing::ListSource;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tokens a stage produces before the end token.
std::vector<Token> Drain(Producer& stage) {
  // The end token is pulled but not returned, so a stage has also seen the end of its input when
  // this returns. Token breaks are left out, and the expected lists need not name them.
  std::vector<Token> tokens;
  for (Token token; TypeOf(token = stage.Produce()) != token_type::kEOF;)
    if (TypeOf(token) != token_type::kTokenBreak) tokens.push_back(token);
  return tokens;
}

// GoogleTest makes a new fixture for each test, so serials, texts and changes to the cloned tags
// do not carry over from one test to the next.
class StageTest : public ::testing::Test {
 protected:
  // A token holds only its type and serial; its text lives in the store. Serials follow the order
  // of the calls, which some tests depend on. Control tokens are taken straight from the allocator
  // and get no text.
  Token Make(TokenType type, std::u16string_view text) {
    const Token token = allocator_.NewToken(type);
    store_.Set(token, text);
    return token;
  }
  std::u16string Joined(const std::vector<Token>& tokens) const {
    std::u16string text;
    for (const Token token : tokens) text += store_.Text(token);
    return text;
  }

  TokenAllocator allocator_;
  TokenTextStore store_;
  std::unique_ptr<MarkupTags> tags_ = HtmlScheme().Clone();
};

// --- SentenceRetriever --------------------------------------------------

TEST_F(StageTest, RetrieverStoresEachSentenceUnderItsEndAndPassesTokensOn) {
  const Token a = Make(token_type::kWord, u"a");
  const Token end1 = allocator_.NewToken(token_type::kEndOfSentence);
  const Token b = Make(token_type::kWord, u"b");
  const Token end2 = allocator_.NewToken(token_type::kEndOfSentence);
  ListSource source({a, end1, b, end2}, &allocator_);
  SentenceTokensDatabase sentences;
  SentenceRetriever retriever(&source, &allocator_, &sentences);
  // The same tokens must come out, not copies with new serials. Draining also fills the database
  // that is read below.
  EXPECT_THAT(Drain(retriever), ElementsAre(a, end1, b, end2));
  std::vector<Token> parts;
  // The end token is both the key of the record and its last part.
  ASSERT_TRUE(sentences.GetParts(end1, parts));
  EXPECT_THAT(parts, ElementsAre(a, end1));
  ASSERT_TRUE(sentences.GetParts(end2, parts));
  EXPECT_THAT(parts, ElementsAre(b, end2));
}

TEST_F(StageTest, RetrieverDiscardsASkippedSentenceAndKeepsTheRemainderUnderTheEnd) {
  // The sentence closed by the skip marker must leave neither its word nor the marker in the
  // record of the next end.
  const Token a = Make(token_type::kWord, u"a");
  const Token skipped = allocator_.NewToken(token_type::kSkippedSent);
  const Token b = Make(token_type::kWord, u"b");
  const Token end = allocator_.NewToken(token_type::kEndOfSentence);
  // This has to stay the last token made before the draining: the check below works out the end
  // token as this serial plus one, and another token in between would shift it.
  const Token tail = Make(token_type::kNewline, u"\n");
  ListSource source({a, skipped, b, end, tail}, &allocator_);
  SentenceTokensDatabase sentences;
  SentenceRetriever retriever(&source, &allocator_, &sentences);
  Drain(retriever);
  std::vector<Token> parts;
  ASSERT_TRUE(sentences.GetParts(end, parts));
  EXPECT_THAT(parts, ElementsAre(b, end));
  // The end token drained last is the next serial after the tail.
  const Token eof = MakeToken(token_type::kEOF, SerialOf(tail) + 1);
  ASSERT_TRUE(sentences.GetParts(eof, parts));
  EXPECT_THAT(parts, ElementsAre(tail, eof));
}

// --- HTMLCharSetFilter --------------------------------------------------

TEST_F(StageTest, CharSetFilterWritesNamedReferencesOnlyOutsideMarkup) {
  const Token text = Make(token_type::kWord, u"a<b & c");
  const Token plain = Make(token_type::kWord, u"abc");
  // Tags and references are already markup: escaping them again would turn "&amp;" into
  // "&amp;amp;" and change the attribute's value.
  const Token tag = Make(token_type::kStartTag, u"<A title=\"x&y\">");
  const Token reference = Make(token_type::kReference, u"&amp;");
  ListSource source({text, plain, tag, reference}, &allocator_);
  HTMLCharSetFilter filter(&source, tags_.get(), &allocator_, &store_);
  // The filter returns the token it was given and replaces the text stored under it, so the
  // outcome shows in the store and not in the token list.
  EXPECT_THAT(Drain(filter), ElementsAre(text, plain, tag, reference));
  EXPECT_EQ(store_.Text(text), u"a&lt;b &amp; c");
  EXPECT_EQ(store_.Text(plain), u"abc");
  EXPECT_EQ(store_.Text(tag), u"<A title=\"x&y\">");
  EXPECT_EQ(store_.Text(reference), u"&amp;");
}

TEST_F(StageTest, CharSetFilterReadsSurrogatePairsWholeAndLoneSurrogatesAlone) {
  // A character beyond the first plane with a reference, one beside it
  // without, and a lone low surrogate with one.
  tags_->AddCharacterReference(0x1D538, u"Aopf");
  // The references go into this test's own clone of the scheme, so no other test sees them.
  tags_->AddCharacterReference(0xDC01, u"lone");
  const char16_t high = 0xD835;   // the high half of both 0x1D538 and 0x1D539
  const char16_t other = 0xD800;  // a high half no reference begins with
  // The pair is decoded as 0x10000 + (0x35 << 10) + 0x138 = 0x1D538, where 0x35 and 0x138 are the
  // distances of the halves from 0xD800 and 0xDC00.
  const char16_t low_a = 0xDD38;  // 0x1D538 with `high`
  const char16_t low_b = 0xDD39;  // 0x1D539 with `high`
  const char16_t lone = 0xDC01;
  struct Case {
    std::u16string text;
    std::u16string written;
  };
  // A high half pairs only with a low half directly after it. In {other, high, low_a, lone} the
  // first unit is followed by another high half and is kept alone, the next two become "&Aopf;",
  // and the last has no high half left and becomes "&lone;". A high half at the very end of the
  // text has nothing to pair with and is kept as it is.
  const Case cases[] = {
      {u"日本語のテキスト", u"日本語のテキスト"},
      {u"a<b & c\u00A0d", u"a&lt;b &amp; c&nbsp;d"},
      {std::u16string{u'x', high, low_a, u'y'}, u"x&Aopf;y"},
      {std::u16string{high, low_b}, std::u16string{high, low_b}},
      // The low half of a pair is no lone surrogate, even when the pair has
      // no reference of its own.
      {std::u16string{other, lone}, std::u16string{other, lone}},
      {std::u16string{u'a', lone, high}, std::u16string{u'a'} + u"&lone;" + high},
      {std::u16string{other, high, low_a, lone}, std::u16string{other} + u"&Aopf;&lone;"},
      {std::u16string{high, high, low_a, u'&'}, std::u16string{high} + u"&Aopf;&amp;"},
  };
  for (const Case& c : cases) {
    // Each case gets its own token, source and filter, so the rewritten text of one case cannot
    // reach the next.
    const Token token = Make(token_type::kWord, c.text);
    ListSource source({token}, &allocator_);
    HTMLCharSetFilter filter(&source, tags_.get(), &allocator_, &store_);
    EXPECT_THAT(Drain(filter), ElementsAre(token));
    EXPECT_EQ(store_.Text(token), c.written);
  }
}

// --- NoTranslateExpander ------------------------------------------------

TEST_F(StageTest, ExpanderRestoresRegionsWithTheirReferencesAndDropsUnknownOnes) {
  // "<CODE>a &amp; b</CODE>" as the reference substituter and the
  // no-translate filter leave it.
  CompoundTokenDatabase regions;
  // Two look-ups are needed to get the source back: regions leads from the region token to its
  // five parts, and references from the "&" among them to "&amp;".
  CompoundTokenDatabase references;
  const Token open = Make(token_type::kStartTag, u"<CODE>");
  const Token a = Make(token_type::kWord, u"a ");
  const Token reference = Make(token_type::kReference, u"&amp;");
  const Token ampersand = Make(token_type::kWord, u"&");
  references.Add(ampersand, {reference});
  const Token b = Make(token_type::kWord, u" b");
  const Token close = Make(token_type::kEndTag, u"</CODE>");
  // The region token has no text of its own; what is written for it comes from its parts alone.
  const Token region = allocator_.NewToken(token_type::kNoTranslate);
  regions.Add(region, {open, a, ampersand, b, close});
  // This token is never added to the regions, so nothing may appear for it between "</CODE>" and
  // "!".
  const Token unknown = allocator_.NewToken(token_type::kNoTranslate);
  const Token after = Make(token_type::kWord, u"!");
  ListSource source({region, unknown, after}, &allocator_);
  NoTranslateExpander expander(&source, &allocator_, &regions, &references);
  EXPECT_EQ(Joined(Drain(expander)), u"<CODE>a &amp; b</CODE>!");
}

// --- HTMLStartOfBodyFilter ----------------------------------------------

class StartOfBodyTest : public StageTest {
 protected:
  // The document through the tokenizer, the reference substituter and the
  // filter, joined again.
  std::u16string Run(std::u16string html, std::u16string_view base_url) {
    // The tokenizer feeds the filter directly. The base URL is set before Drain, because the
    // filter decides about the BASE element while its tokens are pulled.
    StringTokenSource source(std::move(html), &allocator_, &store_);
    SGMLTokenizer tokenizer(&source, tags_.get(), &allocator_, &store_);
    HTMLStartOfBodyFilter filter(&tokenizer, tags_.get(), &allocator_, &store_);
    filter.SetBaseURL(base_url);
    return Joined(Drain(filter));
  }
};

struct BaseCase {
  // The name becomes the suffix of the test's name, so GoogleTest needs it to be unique and made
  // of letters, digits or underscores.
  const char* name;
  std::u16string input;
  std::u16string base_url;
  std::u16string expected;
};

// StartOfBodyTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BaseInsertionTest : public StartOfBodyTest, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(BaseInsertionTest, InsertsOrKeepsTheBase) {
  // An unchanged document is a result too: several cases expect the output to equal the input,
  // since no BASE may be added there.
  EXPECT_EQ(Run(GetParam().input, GetParam().base_url), GetParam().expected);
}

// A new BASE comes with a line break on each side, which is why a document that already has one
// after its head tag shows an empty line. In the attribute "&" becomes "&amp;" and a quote
// "&quot;", while a space stays. A BASE that lacks an HREF is completed in place, with the new
// attribute ahead of those it has; the text "href=" inside a quoted value does not count as one.
INSTANTIATE_TEST_SUITE_P(
    Documents, BaseInsertionTest,
    ::testing::Values(
        BaseCase{"AfterTheHeadStartTag", u"<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>x",
                 u"example.org/a/",
                 u"<HTML><HEAD>\n<BASE href=\"http://example.org/a/\">\n<TITLE>t</TITLE></HEAD>"
                 u"<BODY>x"},
        BaseCase{"DoctypeAndWhiteSpaceStayInFront",
                 u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=utf-8></head><body>x",
                 u"https://example.org/",
                 u"<!DOCTYPE html>\n<html>\n<head>\n\n<BASE href=\"https://example.org/\">\n"
                 u"<meta charset=utf-8></head><body>x"},
        BaseCase{"QuotedAndEscaped", u"<HEAD></HEAD>x", u"example.org/?a=1&b=\"2\"",
                 u"<HEAD>\n<BASE href=\"http://example.org/?a=1&amp;b=&quot;2&quot;\">\n</HEAD>x"},
        BaseCase{"BeforeTheFirstElementThatIsNoHeadContent", u"Hi <P>x</P>", u"h",
                 u"Hi \n<BASE href=\"http://h\">\n<P>x</P>"},
        BaseCase{"NoneWithoutMarkup", u"just text", u"h", u"just text"},
        BaseCase{"NoneWithAnEmptyBaseURL", u"<HEAD><BASE target=main></HEAD><BODY>x", u"",
                 u"<HEAD><BASE target=main></HEAD><BODY>x"},
        BaseCase{"TheDocumentsOwnHrefWins",
                 u"<HEAD><TITLE>t</TITLE><BASE href=\"http://own/\"></HEAD><BODY>x", u"h",
                 u"<HEAD><TITLE>t</TITLE><BASE href=\"http://own/\"></HEAD><BODY>x"},
        BaseCase{"ABaseWithoutHrefGetsOne", u"<HEAD><BASE TARGET=main></HEAD><BODY>x", u"h/a b",
                 u"<HEAD><BASE HREF=\"http://h/a b\" TARGET=main></HEAD><BODY>x"},
        BaseCase{"AnHrefInsideAValueIsNoHref", u"<HEAD><BASE TARGET='href=x'></HEAD>x", u"h",
                 u"<HEAD><BASE HREF=\"http://h\" TARGET='href=x'></HEAD>x"},
        BaseCase{"HeadContentWithoutBodyIsPassedOnAtTheEnd", u"<HTML><HEAD><TITLE>t</TITLE>", u"h",
                 u"<HTML><HEAD><TITLE>t</TITLE>"}),
    [](const ::testing::TestParamInfo<BaseCase>& info) { return info.param.name; });

TEST_F(StartOfBodyTest, SetBaseURLKeepsAnySchemeAndPrefixesTheRest) {
  // The null upstream is enough here because the filter is never pulled; only the setter and
  // getter run.
  HTMLStartOfBodyFilter filter(nullptr, tags_.get(), &allocator_, &store_);
  // A colon alone does not make a scheme: "localhost:8080/x" has a port and still gets the prefix,
  // while the file address is kept. An upper-case scheme is recognised and left in its own
  // spelling, and an empty URL stays empty instead of becoming a bare prefix.
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"", u""},
      {u"example.org", u"http://example.org"},
      {u"HTTP://Example.org/", u"HTTP://Example.org/"},
      {u"https://example.org/", u"https://example.org/"},
      {u"file:///tmp/page.html", u"file:///tmp/page.html"},
      {u"localhost:8080/x", u"http://localhost:8080/x"},
  };
  // One filter serves all cases, so this also shows that each call replaces the URL set before.
  for (const auto& [url, expected] : cases) {
    filter.SetBaseURL(url);
    EXPECT_EQ(filter.base_url(), expected);
  }
}

TEST_F(StageTest, WebSettingsInsertTextsAndRewriteAnchorsAndFrames) {
  StringTokenSource source(
      u"<HTML><HEAD></HEAD><BODY><A href=\"#s\">x</A><FRAME src=\"/f.html\">"
      u"<IFRAME src=\"http://o/i\">",
      &allocator_, &store_);
  SGMLTokenizer tokenizer(&source, tags_.get(), &allocator_, &store_);
  HTMLStartOfBodyFilter filter(&tokenizer, tags_.get(), &allocator_, &store_);
  filter.SetBaseURL(u"h/d/p.html");
  // Page and base name the same document here, so the anchor's expected address fits both; the
  // next test sets them apart.
  filter.SetPageURL(u"http://h/d/p.html");
  // A frame address is put together from the scheme, both prefix parts and the target without its
  // own scheme. "/f.html" starts at the root, so it drops the directory d and becomes "h/f.html";
  // the IFRAME's absolute address is reduced to "o/i". The anchor is made absolute but gets no
  // prefix.
  filter.SetLinkPrefix(u"127.0.0.1:80/", u"go/");
  // The inserted text is expected right after the new BASE and ahead of "</HEAD>", with its own
  // line breaks around it.
  filter.SetBodyStartText(u"<DIV>bar</DIV>");
  EXPECT_EQ(Joined(Drain(filter)),
            u"<HTML><HEAD>\n\n<BASE href=\"http://h/d/p.html\">\n<DIV>bar</DIV>\n</HEAD>"
            u"<BODY><A href=\"http://h/d/p.html#s\">x</A>"
            u"<FRAME src=\"http://127.0.0.1:80/go/h/f.html\">"
            u"<IFRAME src=\"http://127.0.0.1:80/go/o/i\">");
}

TEST_F(StageTest, ARootRelativeFrameKeepsThePortOfTheBase) {
  StringTokenSource source(u"<HTML><HEAD></HEAD><FRAMESET><FRAME src=\"/f.html\"></FRAMESET>",
                           &allocator_, &store_);
  SGMLTokenizer tokenizer(&source, tags_.get(), &allocator_, &store_);
  HTMLStartOfBodyFilter filter(&tokenizer, tags_.get(), &allocator_, &store_);
  // Base and page differ in host and port, so the result shows which one a root-relative frame
  // uses: it must be the base's host with port 8000, not the page's 8080.
  filter.SetBaseURL(u"my-host:8000/d/p.html");
  filter.SetPageURL(u"http://127.0.0.1:8080/TranslatePage%7Cmy-host:8000/d/p.html");
  filter.SetLinkPrefix(u"127.0.0.1:8080/f|", u"TranslatePage|");
  // Only the frame tag is searched for, so the rest of the output, such as the inserted BASE, is
  // not pinned down by this test.
  EXPECT_NE(Joined(Drain(filter)).find(
                u"<FRAME src=\"http://127.0.0.1:8080/f|TranslatePage|my-host:8000/f.html\">"),
            std::u16string::npos);
}

}  // namespace
}  // namespace pellam::chain
