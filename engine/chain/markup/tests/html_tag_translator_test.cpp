/*
 * Checks how attributes of start tags are translated or removed, and, by itself, the search that
 * finds an attribute's span. Pass puts one token into the source and pulls once on the translator,
 * which returns either that same token or a new one with the rewritten text in the shared store.
 * Token identity thus tells whether anything was changed.
 */
#include "engine/chain/markup/html_tag_translator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/testing/markup_test_support.h"

namespace pellam::chain {
namespace {

// Translates by bracketing the text, except for a few texts whose
// translations need escaping.
class BracketingTranslator final : public HTMLTagTranslator {
 public:
  using HTMLTagTranslator::HTMLTagTranslator;

 protected:
  // The special texts give results that brackets cannot: both kinds of quote, a space that an
  // unquoted value cannot hold, and nothing at all. The map holds views of literals, so they stay
  // valid between calls.
  std::u16string TranslateText(std::u16string_view text) override {
    static const std::map<std::u16string_view, std::u16string_view> kSpecial = {
        {u"quotes", uR"(a "b" 'c')"}, {u"two", u"zwei worte"}, {u"gone", u""}};
    if (const auto found = kSpecial.find(text); found != kSpecial.end())
      return std::u16string(found->second);
    return u"[" + std::u16string(text) + u"]";
  }
};

// Hands out the tokens it is given, one per Produce.
class OneTokenSource final : public Producer {
 public:
  // Stays set after Produce and there is no end token, so a test must set it before each pull.
  Token next = 0;
  Token Produce() override { return next; }
};

class HTMLTagTranslatorTest : public testing::Test {
 protected:
  // The scheme is cloned so that setting the store does not touch the one HtmlScheme returns.
  HTMLTagTranslatorTest() : tags_(HtmlScheme().Clone()) { tags_->set_text_store(&store_); }

  Token Tag(std::u16string_view text, TokenType type = token_type::kStartTag) {
    const Token token = allocator_.NewToken(type);
    store_.Set(token, text);
    return token;
  }
  Token Pass(Token token) {
    source_.next = token;
    return translator_.Produce();
  }

  TokenAllocator allocator_;
  TokenTextStore store_;
  std::unique_ptr<MarkupTags> tags_;
  OneTokenSource source_;
  // Declared last because its initializer calls tags_.get(); placed above tags_, it would read a
  // pointer not yet constructed.
  BracketingTranslator translator_{&source_, tags_.get(), &allocator_, &store_};
};

TEST_F(HTMLTagTranslatorTest, RewritesAttributesOfStartTags) {
  struct Case {
    std::u16string_view in;
    std::u16string_view out;
  } const cases[] = {
      // FONT loses FACE; the space before it stays.
      {uR"(<FONT FACE="Arial" SIZE=3 COLOR=red>)", uR"(<FONT  SIZE=3 COLOR=red>)"},
      {u"<font face=Arial size=3>", u"<font  size=3>"},
      {u"<FONT SIZE=3 FACE=Arial>", u"<FONT SIZE=3 >"},
      {u"<FONT FACE>", u"<FONT >"},
      // A FACE value without its closing quote goes, the tag's ">" stays.
      {uR"(<FONT FACE="Arial SIZE=3>)", u"<FONT >"},
      {uR"(<FONT FACE="a" TITLE="b">)", uR"(<FONT  TITLE="[b]">)"},
      // TITLE everywhere, ALT of IMG; names ignore case; ALT before TITLE.
      {uR"(<A TITLE="Home" HREF="x">)", uR"(<A TITLE="[Home]" HREF="x">)"},
      {u"<a title='Home'>", u"<a title='[Home]'>"},
      {uR"(<IMG ALT="a" TITLE="b">)", uR"(<IMG ALT="[a]" TITLE="[b]">)"},
      {uR"(<IMG ALT = "a b">)", uR"(<IMG ALT = "[a b]">)"},
      {u"<IMG ALT=one/>", u"<IMG ALT=[one/]>"},
      {uR"(<IMG TITLEX="a" ALT=b>)", uR"(<IMG TITLEX="a" ALT=[b]>)"},
      {uR"(<IMG ALT="x>y">)", uR"(<IMG ALT="[x>y]">)"},
      // Translations are escaped for the value's quoting.
      {uR"(<IMG ALT="quotes">)", uR"(<IMG ALT="a &quot;b&quot; 'c'">)"},
      {uR"(<IMG ALT='quotes'>)", uR"(<IMG ALT='a "b" &#39;c&#39;'>)"},
      {u"<IMG ALT=two>", uR"(<IMG ALT="zwei worte">)"},
      {u"<IMG ALT=gone>", uR"(<IMG ALT="">)"},
      {u"<IMG ALT=quotes>", uR"(<IMG ALT="a &quot;b&quot; 'c'">)"},
  };
  // In the FACE="a" TITLE="b" case the span of FACE goes but the spaces on both sides stay, which
  // leaves two, and b becomes [b]. An unquoted value stays unquoted when its translation permits,
  // as [b] does, and gains double quotes for a space, a quote or an empty result. Only the quote
  // that delimits the value is escaped.
  for (const Case& c : cases) {
    const Token in = Tag(c.in);
    const Token out = Pass(in);
    EXPECT_NE(out, in) << MarkupStageDump::Escape(std::u16string(c.in));
    EXPECT_EQ(TypeOf(out), token_type::kStartTag);
    EXPECT_EQ(store_.Text(out), c.out);
    // The rewritten text belongs to the new token alone; whoever still holds the old one must read
    // the source text.
    EXPECT_EQ(store_.Text(in), c.in) << "the old token keeps its text";
  }
}

TEST_F(HTMLTagTranslatorTest, PassesTokensWithNothingToChangeAsTheSameToken) {
  const std::u16string_view unchanged[] = {
      uR"(<IMG SRC="x.png">)",
      // A name inside another attribute's value is no attribute.
      uR"(<A HREF="page TITLE=x">)",
      uR"(<FONT COLOR="red FACE=x">)",
      // Malformed or empty values stay as they are.
      uR"(<IMG ALT="open>)",
      uR"(<IMG ALT="">)",
      u"<IMG ALT=' '>",
      u"<IMG ALT>",
      u"<IMG ALT=>",
      // No attributes outside start tags.
      uR"(</A TITLE="x">)",
      uR"(<!-- TITLE="x" -->)",
      uR"(<?xml TITLE="x"?>)",
  };
  // All but the end tag are typed as start tags, the comment and the processing instruction
  // included, so those two have to be told apart by their text.
  for (const std::u16string_view text : unchanged) {
    const Token in =
        Tag(text, text.starts_with(u"</") ? token_type::kEndTag : token_type::kStartTag);
    EXPECT_EQ(Pass(in), in) << MarkupStageDump::Escape(std::u16string(text));
  }
  const Token word = Tag(uR"(TITLE="x")", token_type::kWord);
  EXPECT_EQ(Pass(word), word);
  const Token reference = Tag(u"&amp;", token_type::kReference);
  EXPECT_EQ(Pass(reference), reference);
  // No text was ever stored for this token, and it still has to pass through.
  const Token textless = allocator_.NewToken(token_type::kStartTag);
  EXPECT_EQ(Pass(textless), textless);
}

TEST(FindAttributeTest, SpansFromTheNameToTheEndOfTheValue) {
  struct Case {
    std::u16string_view tag;
    std::u16string_view name;
    std::u16string_view span;  // empty: not found
    std::u16string_view value;
  } const cases[] = {
      {uR"(<A HREF="x" TITLE="t">)", u"title", uR"(TITLE="t")", u"t"},
      {u"<A\tTITLE\n=\n't'>", u"TITLE", u"TITLE\n=\n't'", u"t"},
      {u"<A TITLE=t HREF=h>", u"HREF", u"HREF=h", u"h"},
      {u"<INPUT CHECKED NAME=x>", u"CHECKED", u"CHECKED", u""},
      {u"<A NAME=x/TITLE=y>", u"TITLE", u"", u""},
      {u"<BR/TITLE=y>", u"TITLE", u"TITLE=y", u"y"},
      {uR"(<A HREF='say "TITLE=x"'>)", u"TITLE", u"", u""},
      {uR"(<A TITLE="open)", u"TITLE", uR"(TITLE="open)", u"open"},
      {u"<TITLE>", u"TITLE", u"", u""},
      {u"&TITLE;", u"TITLE", u"", u""},
  };
  // An empty span means not found, while an empty value with a span, as for CHECKED, is an
  // attribute without a value. A slash ends the element name in BR/TITLE but belongs to the
  // unquoted value in NAME=x/TITLE=y, so only the first has a TITLE.
  for (const Case& c : cases) {
    const std::optional<TagAttribute> found = FindAttribute(c.tag, c.name);
    const std::string where = MarkupStageDump::Escape(std::u16string(c.tag));
    if (c.span.empty()) {
      EXPECT_FALSE(found) << where;
      continue;
    }
    // Ends the test here on a miss, since the lines below dereference the result.
    ASSERT_TRUE(found) << where;
    // Offsets count from the start of the tag and the end is exclusive: in <A TITLE=t HREF=h> the
    // span of HREF is 11 to 17 and its value 16 to 17. With quotes, the span includes them and the
    // value does not.
    EXPECT_EQ(c.tag.substr(found->start, found->end - found->start), c.span) << where;
    EXPECT_EQ(c.tag.substr(found->value_start, found->value_end - found->value_start), c.value)
        << where;
  }
}

}  // namespace
}  // namespace pellam::chain
