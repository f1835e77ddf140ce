/*
 * Runs short texts through the tokenizer, reference substitution and the two no-translate filters,
 * and checks the tokens at a chosen stage. Stages pull from the one before them, so running one
 * drives those ahead of it and leaves the later ones idle. Substitutes and collected regions are
 * new tokens, tied to what they replace through two databases. Where only the order of tokens
 * matters, a ready-made list takes the place of the text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/chain/markup/compound_token_database.h"
#include "engine/chain/markup/html_no_translate_filter.h"
#include "engine/chain/markup/html_ref_substituter.h"
#include "engine/chain/markup/html_sentence_ender.h"
#include "engine/chain/markup/no_translate_filter.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/markup/string_token_source.h"
#include "engine/testing/list_source.h"
#include "engine/testing/markup_test_support.h"

namespace pellam::chain {
namespace {

using testing::ListSource;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int kSpace = token_type::kSpace;
constexpr int kDash = token_type::kDash;

// Tokenizer, reference substitution and the no-translate filters over a text.
class InputChain {
 public:
  // All stages share one allocator and one store, so a token made by any of them can be looked up
  // in the store whichever stage is run.
  explicit InputChain(std::u16string text)
      : tags_(HtmlScheme().Clone()),
        source_(std::move(text), &allocator_, &store_),
        tokenizer_(&source_, tags_.get(), &allocator_, &store_),
        references_filter_(&tokenizer_, tags_.get(), &allocator_, &store_, &references_),
        marks_(&references_filter_, tags_.get(), &allocator_, &store_),
        regions_filter_(&marks_, &allocator_, &regions_) {}

  // The tokens `stage` produces before the end token.
  std::vector<Token> Run(Producer& stage) {
    std::vector<Token> tokens;
    // The end token stops the loop and is not returned. Token breaks are left out to keep the
    // expectations about content; Parts does not filter them, which is why they appear in the
    // collected regions below.
    for (Token token; TypeOf(token = stage.Produce()) != token_type::kEOF;)
      if (TypeOf(token) != token_type::kTokenBreak) tokens.push_back(token);
    return tokens;
  }
  std::vector<Typed> AsTyped(const std::vector<Token>& tokens) const {
    return TypedTokens(tokens, store_);
  }
  std::vector<Typed> Parts(const CompoundTokenDatabase& database, Token token) const {
    std::vector<Token> parts;
    // A token without an entry gives an empty list, which then fails any matcher that expects
    // parts.
    if (!database.GetParts(token, parts)) return {};
    return TypedTokens(parts, store_);
  }

  // The order of these members matters. Each stage is constructed with pointers to members above
  // it, and tags_.get() is read at that time, so tags_ must come before the stages. Destruction
  // runs backwards, so the stages go before the things they point to.
  TokenAllocator allocator_;
  TokenTextStore store_;
  std::unique_ptr<MarkupTags> tags_;
  CompoundTokenDatabase references_;
  CompoundTokenDatabase regions_;
  StringTokenSource source_;
  SGMLTokenizer tokenizer_;
  HTMLRefSubstituter references_filter_;
  HTMLNoTranslateFilter marks_;
  NoTranslateFilter regions_filter_;
};

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct ReferenceCase {
  const char* name;
  std::u16string input;
  std::vector<Typed> expected;
};

class ReferenceSubstitutionTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceSubstitutionTest, Substitutes) {
  InputChain chain(GetParam().input);
  // Stops at the substitution stage, so the no-translate filters have no part in these results.
  EXPECT_THAT(chain.AsTyped(chain.Run(chain.references_filter_)),
              ElementsAreArray(GetParam().expected));
}

// Plain text appears one character per word because the source uses its default word length of 1.
// In &copy2008 the longest known name is copy, and 2008 is given back as four words. 65601 is
// 0x10041; cut to 16 bits it would be 0x41, the letter A. A space ends a number and remains as a
// word, whereas a line feed there turns the whole reference into text. Zero, surrogates and codes
// above 0x10FFFF give U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    References, ReferenceSubstitutionTest,
    ::testing::Values(
        ReferenceCase{"NamedWithSemicolon", u"&amp;", {{kWord, u"&"}}},
        ReferenceCase{"WholeNameBeforeAPrefix", u"&notin;", {{kWord, u"\u2209"}}},
        ReferenceCase{"UnknownNameWithSemicolonStaysMarkup", u"&notit;", {{kRef, u"&notit;"}}},
        ReferenceCase{"UnterminatedUsesTheLongestKnownPrefix",
                      u"&notit x",
                      {{kWord, u"\u00AC"}, {kWord, u"i"}, {kWord, u"t"}, {kWord, u" "},
                       {kWord, u"x"}}},
        ReferenceCase{"UnterminatedKeepsWhatFollowsItsName",
                      u"&copy2008 x",
                      {{kWord, u"\u00A9"},
                       {kWord, u"2"},
                       {kWord, u"0"},
                       {kWord, u"0"},
                       {kWord, u"8"},
                       {kWord, u" "},
                       {kWord, u"x"}}},
        ReferenceCase{
            "UnterminatedWholeName", u"&amp x", {{kWord, u"&"}, {kWord, u" "}, {kWord, u"x"}}},
        ReferenceCase{"UnknownUnterminatedIsText",
                      u"&zzz x",
                      {{kWord, u"&"},
                       {kWord, u"z"},
                       {kWord, u"z"},
                       {kWord, u"z"},
                       {kWord, u" "},
                       {kWord, u"x"}}},
        ReferenceCase{"NamedWhiteSpaceIsASpace", u"&ensp;", {{kSpace, u"\u2002"}}},
        ReferenceCase{"Decimal", u"&#65;", {{kWord, u"A"}}},
        ReferenceCase{"Hexadecimal", u"&#x41;", {{kWord, u"A"}}},
        ReferenceCase{"UpperCaseHexadecimal", u"&#X6a;", {{kWord, u"j"}}},
        ReferenceCase{"TypographicDash", u"&#151;", {{kDash, u"\u2014"}}},
        ReferenceCase{"NumericTabIsAWord", u"&#9;", {{kWord, u"\t"}}},
        ReferenceCase{"NumericNoBreakSpaceIsASpace", u"&#160;", {{kSpace, u" "}}},
        ReferenceCase{"AboveTheBasicPlaneIsASurrogatePair", u"&#x1F600;", {{kWord, u"\U0001F600"}}},
        ReferenceCase{"LargeDecimalIsNotCutTo16Bits", u"&#65601;", {{kWord, u"\U00010041"}}},
        ReferenceCase{"SurrogateCodeIsReplaced", u"&#xD800;", {{kWord, u"\uFFFD"}}},
        ReferenceCase{"BeyondUnicodeIsReplaced", u"&#x110000;", {{kWord, u"\uFFFD"}}},
        ReferenceCase{"HugeNumberIsReplaced", u"&#99999999999999999999;", {{kWord, u"\uFFFD"}}},
        ReferenceCase{"ZeroIsReplaced", u"&#0;", {{kWord, u"\uFFFD"}}},
        ReferenceCase{"NumericEndedBySpace", u"&#65 ", {{kWord, u"A"}, {kWord, u" "}}},
        ReferenceCase{"NumericEndedByLineFeedIsText",
                      u"&#65\n",
                      {{kWord, u"&"}, {kWord, u"#"}, {kWord, u"6"}, {kWord, u"5"}, {kWord, u"\n"}}},
        ReferenceCase{"TagsPassUnchanged", u"<B>", {{kStart, u"<B>"}}}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

TEST(ReferenceSubstitutionTest, DatabaseMapsTheSubstituteToTheReference) {
  InputChain chain(u"&amp;");
  const std::vector<Token> tokens = chain.Run(chain.references_filter_);
  ASSERT_EQ(tokens.size(), 1u);
  // The key is the new word and the part is the reference it replaced, so the source spelling can
  // be recovered from the substitute.
  EXPECT_THAT(chain.Parts(chain.references_, tokens[0]), ElementsAre(Typed{kRef, u"&amp;"}));
}

TEST(ReferenceSubstitutionTest, PreservedReferenceTravelsOnAsMarkup) {
  InputChain chain(u"&nbsp;");
  const std::vector<Token> tokens = chain.Run(chain.references_filter_);
  // The no-break space itself follows, so that the translation carries it.
  ASSERT_THAT(chain.AsTyped(tokens),
              ElementsAre(Typed{kStart, u"&nbsp;"}, Typed{kSpace, u"\u00A0"}));
  // The two entries cross over: the markup token stands for an empty word, and the space stands
  // for the markup. Putting the parts in place of both tokens gives the reference once and not
  // twice.
  EXPECT_THAT(chain.Parts(chain.references_, tokens[0]), ElementsAre(Typed{kWord, u""}));
  EXPECT_THAT(chain.Parts(chain.references_, tokens[1]), ElementsAre(Typed{kStart, u"&nbsp;"}));
}

TEST(ReferenceSubstitutionTest, WithoutNamedSubstitutionOnlyNumbersAreReplaced) {
  TokenAllocator allocator;
  TokenTextStore store;
  const std::unique_ptr<MarkupTags> tags = HtmlScheme().Clone();
  StringTokenSource source(u"&amp;&#66;", &allocator, &store);
  SGMLTokenizer tokenizer(&source, tags.get(), &allocator, &store);
  // The last argument turns named substitution off, so &amp; keeps its reference type while 66
  // still becomes B. The database may be null; the substitute is then produced without being
  // recorded.
  HTMLRefSubstituter filter(&tokenizer, tags.get(), &allocator, &store, nullptr, false);
  const Token first = filter.Produce();
  const Token second = filter.Produce();
  EXPECT_EQ((Typed{TypeOf(first), std::u16string(store.Text(first))}), (Typed{kRef, u"&amp;"}));
  EXPECT_EQ((Typed{TypeOf(second), std::u16string(store.Text(second))}), (Typed{kWord, u"B"}));
}

TEST(NoTranslateTest, CodeElementIsMarkedThenCollected) {
  InputChain marked(u"a<CODE>x</CODE>b");
  EXPECT_THAT(marked.AsTyped(marked.Run(marked.marks_)),
              ElementsAre(Typed{kWord, u"a"}, Typed{token_type::kStopTranslating, u""},
                          Typed{kStart, u"<CODE>"}, Typed{kWord, u"x"}, Typed{kEnd, u"</CODE>"},
                          Typed{token_type::kStartTranslating, u""}, Typed{kWord, u"b"}));

  // Needs a chain of its own, because running marks_ has used up the source of the first.
  InputChain collected(u"a<CODE>x</CODE>b");
  const std::vector<Token> tokens = collected.Run(collected.regions_filter_);
  // The text before, the region and the text after make three tokens; the check also guards the
  // index below.
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(TypeOf(tokens[1]), token_type::kNoTranslate);
  // The marks only fence the region and are not among its parts. The break after the start tag is,
  // since nothing between the filter and the database drops it.
  EXPECT_THAT(collected.Parts(collected.regions_, tokens[1]),
              ElementsAre(Typed{kStart, u"<CODE>"}, Typed{token_type::kTokenBreak, u""},
                          Typed{kWord, u"x"}, Typed{kEnd, u"</CODE>"}));
}

TEST(NoTranslateTest, RegionEndsAtATagTheElementCannotContain) {
  // CODE may not contain P: the P start tag closes the region and stays in it.
  InputChain chain(u"<CODE>x<P>y");
  EXPECT_THAT(chain.AsTyped(chain.Run(chain.marks_)),
              ElementsAre(Typed{token_type::kStopTranslating, u""}, Typed{kStart, u"<CODE>"},
                          Typed{kWord, u"x"}, Typed{kStart, u"<P>"},
                          Typed{token_type::kStartTranslating, u""}, Typed{kWord, u"y"}));
}

// Works out as a depth count: the inner start tag raises it to 2, the inner end tag lowers it to
// 1, and z is still inside. Only the outer end tag reaches 0, so there is a single pair of marks
// around the whole.
TEST(NoTranslateTest, CodeInsideCodeEndsWithTheOuterEndTag) {
  InputChain chain(u"<CODE>x<CODE>y</CODE>z</CODE>w");
  EXPECT_THAT(chain.AsTyped(chain.Run(chain.marks_)),
              ElementsAre(Typed{token_type::kStopTranslating, u""}, Typed{kStart, u"<CODE>"},
                          Typed{kWord, u"x"}, Typed{kStart, u"<CODE>"}, Typed{kWord, u"y"},
                          Typed{kEnd, u"</CODE>"}, Typed{kWord, u"z"}, Typed{kEnd, u"</CODE>"},
                          Typed{token_type::kStartTranslating, u""}, Typed{kWord, u"w"}));
}

// No end tag ever closes this region. What was read up to the end of the text is still delivered
// as one token ahead of the end token, so no text is lost.
TEST(NoTranslateTest, OpenRegionAtTheEndIsStillCollected) {
  InputChain chain(u"<CODE>x");
  const std::vector<Token> tokens = chain.Run(chain.regions_filter_);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_THAT(chain.Parts(chain.regions_, tokens[0]),
              ElementsAre(Typed{kStart, u"<CODE>"}, Typed{token_type::kTokenBreak, u""},
                          Typed{kWord, u"x"}));
}

TEST(NoTranslateTest, NestedPairsMakeOneTokenAndStrayStartMarksAreDropped) {
  TokenAllocator allocator;
  CompoundTokenDatabase database;
  const Token stop = allocator.NewToken(token_type::kStopTranslating);
  const Token start = allocator.NewToken(token_type::kStartTranslating);
  const Token a = allocator.NewToken(kWord);
  const Token b = allocator.NewToken(kWord);
  const Token c = allocator.NewToken(kWord);
  // The first start mark has no region to close and is dropped, so a comes out first. The two stop
  // marks open depth 2 and the next two start marks bring it back to 0, which gives one region of
  // b and c. The third start mark is again a stray, and the last a passes.
  ListSource source({start, a, stop, b, stop, c, start, start, start, a}, &allocator);
  NoTranslateFilter filter(&source, &allocator, &database);
  EXPECT_EQ(filter.Produce(), a);
  const Token region = filter.Produce();
  // Only the type identifies a region; its contents have to be fetched from the database.
  ASSERT_EQ(TypeOf(region), token_type::kNoTranslate);
  std::vector<Token> parts;
  ASSERT_TRUE(database.GetParts(region, parts));
  EXPECT_THAT(parts, ElementsAre(b, c));
  EXPECT_EQ(filter.Produce(), a);
  EXPECT_EQ(TypeOf(filter.Produce()), token_type::kEOF);
}

TEST(SentenceEnderTest, BreakingMarkupAndRegionsAreFencedOnce) {
  TokenAllocator allocator;
  TokenTextStore store;
  const std::unique_ptr<MarkupTags> tags = HtmlScheme().Clone();
  // The ender is given no store of its own, so the text that tells P from B reaches it through the
  // tags.
  tags->set_text_store(&store);
  const auto make = [&](TokenType type, std::u16string_view text) {
    const Token token = allocator.NewToken(type);
    store.Set(token, text);
    return token;
  };
  const Token p1 = make(kStart, u"<P>");
  const Token p2 = make(kStart, u"<P>");
  const Token x = make(kWord, u"x");
  const Token b = make(kStart, u"<B>");
  // Has no text, so the ender must recognise it by type alone.
  const Token region = allocator.NewToken(token_type::kNoTranslate);
  ListSource source({p1, p2, x, b, region, x}, &allocator);
  HTMLSentenceEnder ender(&source, tags.get(), &allocator);
  std::vector<int> types;
  for (Token token; TypeOf(token = ender.Produce()) != token_type::kEOF;)
    types.push_back(TypeOf(token));
  // Both P tags share the fence between them instead of getting two in a row. B does not break and
  // passes bare, the region is fenced on both sides, and the closing x gets nothing after it: six
  // input tokens and five fences make eleven.
  EXPECT_THAT(types, ElementsAre(kEos, kStart, kEos, kStart, kEos, kWord, kStart, kEos,
                                 token_type::kNoTranslate, kEos, kWord));
}

}  // namespace
}  // namespace pellam::chain
