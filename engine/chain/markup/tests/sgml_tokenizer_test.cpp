/*
 * Checks how a tokenizer cuts a stream of upstream words into single characters, tags, references
 * and breaks. Text goes through a source that slices it into words of a chosen length, and the
 * tokenizer is pulled until its end token; the results are compared as pairs of type and text. A
 * table covers the syntax on short inputs. The later tests cover what depends on reading in
 * pieces: control tokens, long words, and closing characters that lie far ahead. A random sweep
 * then checks that no input is lost or repeated.
 */
#include "engine/chain/markup/sgml_tokenizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "engine/chain/markup/string_token_source.h"
#include "engine/testing/markup_test_support.h"
#include "engine/testing/tokenizer_accounting.h"

namespace pellam::chain {
namespace {

using ::testing::ElementsAreArray;

constexpr int kBreak = token_type::kTokenBreak;
constexpr int kEof = token_type::kEOF;

// The tokens of `text` up to and including the end token.
std::vector<Typed> Tokenize(std::u16string text, std::size_t word_length = 1,
                            std::vector<std::size_t> controls = {}) {
  // The allocator, store and tags are declared before the source and tokenizer that hold pointers
  // to them, so they are destroyed after them.
  TokenAllocator allocator;
  TokenTextStore store;
  // Each run gets its own copy of the tags, so nothing it does to them can reach the shared
  // scheme.
  const std::unique_ptr<MarkupTags> tags = HtmlScheme().Clone();
  StringTokenSource source(std::move(text), &allocator, &store, word_length);
  // Positions count code units from the start of the text. They are registered before the first
  // Produce, while nothing has been read yet.
  for (const std::size_t position : controls)
    source.AddControlToken(position, token_type::kEndOfSentence);
  SGMLTokenizer tokenizer(&source, tags.get(), &allocator, &store);
  std::vector<Token> tokens;
  // The end token is stored before it is tested, so it is part of the result and expected lists
  // have to name it.
  do {
    tokens.push_back(tokenizer.Produce());
  } while (TypeOf(tokens.back()) != token_type::kEOF);
  // Token texts live in the local store, so they are copied out here before it goes away.
  return TypedTokens(tokens, store);
}

// Text outside markup comes out as one token per UTF-16 code unit, whatever the length of the
// upstream words.
std::vector<Typed> Words(std::u16string_view text) {
  std::vector<Typed> words;
  for (const char16_t c : text) words.push_back({kWord, std::u16string(1, c)});
  return words;
}

// Lets one expectation mix runs of characters from Words with tag tokens written out by hand.
std::vector<Typed> Join(std::initializer_list<std::vector<Typed>> parts) {
  std::vector<Typed> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

struct TokenizeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and keep to the
  // letters, digits and underscores that GoogleTest accepts.
  const char* name;
  std::u16string input;
  std::vector<Typed> expected;  // the end token is added
};

class SGMLTokenizerCaseTest : public testing::TestWithParam<TokenizeCase> {};

TEST_P(SGMLTokenizerCaseTest, Tokens) {
  std::vector<Typed> expected = GetParam().expected;
  expected.push_back({kEof, u""});
  EXPECT_THAT(Tokenize(GetParam().input), ElementsAreArray(expected));
}

// A break follows <P>, </P> and the script and style tags, but not <B>, <A> or an unknown element.
// The token of an atomic start tag takes in its content. With <script> opened twice, the first
// </script> only balances the inner one, "b" is still content, and the second </script> comes out
// separately. A line feed right after <P> or right before an end tag belongs to the tag, but after
// "<B>" a carriage return keeps both characters as text.
INSTANTIATE_TEST_SUITE_P(
    Markup, SGMLTokenizerCaseTest,
    testing::Values(
        TokenizeCase{"StartTagTakesTheFollowingLineFeed",
                     u"<P>\nab",
                     {{kStart, u"<P>\n"}, {kBreak, u""}, {kWord, u"a"}, {kWord, u"b"}}},
        TokenizeCase{"EndTagTakesThePrecedingLineFeed",
                     u"a\n</P>",
                     {{kWord, u"a"}, {kEnd, u"\n</P>"}, {kBreak, u""}}},
        TokenizeCase{"CarriageReturnIsText",
                     u"<B>\r\nx",
                     {{kStart, u"<B>"}, {kWord, u"\r"}, {kWord, u"\n"}, {kWord, u"x"}}},
        TokenizeCase{"QuotedGreaterThan",
                     u"<A title=\">\" b>x",
                     {{kStart, u"<A title=\">\" b>"}, {kWord, u"x"}}},
        TokenizeCase{"ApostropheQuotedGreaterThanTakesTheLongestMatch",
                     u"<A title='>'>x",
                     {{kStart, u"<A title='>'>"}, {kWord, u"x"}}},
        TokenizeCase{"BracketedDeclaration",
                     u"<!DOCTYPE x [ <!ENTITY a \"b>\"> ]>y",
                     {{kStart, u"<!DOCTYPE x [ <!ENTITY a \"b>\"> ]>"}, {kWord, u"y"}}},
        TokenizeCase{"LineFeedInQuotesIsAssembledUpToTheFirstGreaterThan", u"<A title=\"x\ny>\">z",
                     Join({{{kStart, u"<A title=\"x\ny>"}}, Words(u"\">z")})},
        TokenizeCase{"DoubleHyphenInsideATagIsAssembled",
                     u"<A -- b>x",
                     {{kStart, u"<A -- b>"}, {kWord, u"x"}}},
        TokenizeCase{"UnclosedLessThanIsText", u"a < b", Words(u"a < b")},
        TokenizeCase{"SpaceAfterLessThanStillMakesATag", u"a < b > c",
                     Join({Words(u"a "), {{kStart, u"< b >"}}, Words(u" c")})},
        TokenizeCase{"ALessThanBeforeALineBreakDoesNotTakeInTheEndTagAfterIt", u"x<\ny</a>",
                     Join({Words(u"x<\ny"), {{kEnd, u"</a>"}}})},
        TokenizeCase{"EmptyTags", u"<></>", {{kStart, u"<>"}, {kEnd, u"</>"}}},
        TokenizeCase{"CommentCloserOutsideACommentIsText", u"-->", Words(u"-->")},
        TokenizeCase{"UnknownElement",
                     u"<foo bar=1>x</foo>",
                     {{kStart, u"<foo bar=1>"}, {kWord, u"x"}, {kEnd, u"</foo>"}}},
        TokenizeCase{"ReferenceEndedBySemicolon", u"&amp;x", {{kRef, u"&amp;"}, {kWord, u"x"}}},
        TokenizeCase{"ReferenceEndedBySpaceLeavesTheSpace",
                     u"&#65 x",
                     {{kRef, u"&#65"}, {kWord, u" "}, {kWord, u"x"}}},
        TokenizeCase{
            "ReferenceEndedByLineFeedTakesIt", u"&amp\nx", {{kRef, u"&amp\n"}, {kWord, u"x"}}},
        TokenizeCase{"ReferenceEndedByCommaIsText", u"&amp,", Words(u"&amp,")},
        TokenizeCase{"AmpersandAloneIsText", u"& ;", Words(u"& ;")},
        TokenizeCase{"CommentIsOneToken",
                     u"<!-- <B>x</B> -->y",
                     {{kStart, u"<!-- <B>x</B> -->"}, {kWord, u"y"}}},
        TokenizeCase{"EmptyComments",
                     u"<!---->a<!-->",
                     {{kStart, u"<!---->"}, {kWord, u"a"}, {kStart, u"<!-->"}}},
        TokenizeCase{
            "UnterminatedCommentRunsToTheEnd", u"<!-- a <P> b", {{kStart, u"<!-- a <P> b"}}},
        TokenizeCase{
            "AtomicStartTagInsideACommentStartsNothing",
            u"<!-- <SCRIPT> -->x</SCRIPT>",
            {{kStart, u"<!-- <SCRIPT> -->"}, {kWord, u"x"}, {kEnd, u"</SCRIPT>"}, {kBreak, u""}}},
        TokenizeCase{"ScriptContentIsFolded",
                     u"<SCRIPT>if (a<b) x='</P>';</SCRIPT>z",
                     {{kStart, u"<SCRIPT>if (a<b) x='</P>';"},
                      {kBreak, u""},
                      {kEnd, u"</SCRIPT>"},
                      {kBreak, u""},
                      {kWord, u"z"}}},
        TokenizeCase{"NestedScriptNeedsAsManyEndTags",
                     u"<script><script>a</script>b\n</script>c",
                     {{kStart, u"<script><script>a</script>b"},
                      {kBreak, u""},
                      {kEnd, u"\n</script>"},
                      {kBreak, u""},
                      {kWord, u"c"}}},
        TokenizeCase{"NestedScriptEndTagAfterLineFeedIsCountedOnce",
                     u"<script><script>\n</script>\n</script>c",
                     {{kStart, u"<script><script>\n</script>"},
                      {kBreak, u""},
                      {kEnd, u"\n</script>"},
                      {kBreak, u""},
                      {kWord, u"c"}}},
        TokenizeCase{"OtherAtomicStartTagInsideScriptIsContent",
                     u"<script>'<style>'</script>c",
                     {{kStart, u"<script>'<style>'"},
                      {kBreak, u""},
                      {kEnd, u"</script>"},
                      {kBreak, u""},
                      {kWord, u"c"}}},
        TokenizeCase{
            "StyleIsAtomic",
            u"<style>p>a{}</style>",
            {{kStart, u"<style>p>a{}"}, {kBreak, u""}, {kEnd, u"</style>"}, {kBreak, u""}}},
        TokenizeCase{"UnclosedScriptRunsToTheEnd",
                     u"<script>a<b>",
                     {{kStart, u"<script>a<b>"}, {kBreak, u""}}},
        TokenizeCase{"EmptyInput", u"", {}}),
    [](const testing::TestParamInfo<TokenizeCase>& info) { return info.param.name; });

// The words are "ab", "cd", "<B" and ">e" if no control token intervenes. Offsets 2 and 4 fall
// between tokens, so those control tokens come out on the spot. Offset 5 falls behind the "<" of
// "<B>"; a tag isn't split, so that control token waits until the tag is complete.
TEST(SGMLTokenizerTest, ControlTokensComeOutWhereTheyArrived) {
  // Between two upstream words, before a tag, and inside a tag (after it).
  EXPECT_THAT(Tokenize(u"abcd<B>e", 2, {2, 4, 5}),
              ElementsAreArray(std::vector<Typed>{{kWord, u"a"},
                                                  {kWord, u"b"},
                                                  {kEos, u""},
                                                  {kWord, u"c"},
                                                  {kWord, u"d"},
                                                  {kEos, u""},
                                                  {kStart, u"<B>"},
                                                  {kEos, u""},
                                                  {kWord, u"e"},
                                                  {kEof, u""}}));
  // A position equal to the text's length is allowed, and its control token still comes out before
  // the end token.
  EXPECT_THAT(Tokenize(u"a", 1, {1}),
              ElementsAreArray(std::vector<Typed>{{kWord, u"a"}, {kEos, u""}, {kEof, u""}}));
}

TEST(SGMLTokenizerTest, KeepsProducingEndTokens) {
  TokenAllocator allocator;
  TokenTextStore store;
  const std::unique_ptr<MarkupTags> tags = HtmlScheme().Clone();
  StringTokenSource source(u"a", &allocator, &store);
  SGMLTokenizer tokenizer(&source, tags.get(), &allocator, &store);
  EXPECT_EQ(TypeOf(tokenizer.Produce()), token_type::kWord);
  // Reading past the end is harmless and repeatable: each further call gives an end token again,
  // so a consumer may ask more than once.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TypeOf(tokenizer.Produce()), token_type::kEOF);
}

TEST(SGMLTokenizerTest, LongUpstreamTextIsReadInPieces) {
  std::u16string text;
  // The letters repeat with a period of 26, so a piece that is dropped, doubled or shifted shows
  // up in the comparison by index below, unless the shift is a multiple of 26, and then the count
  // gives it away.
  for (int i = 0; i < 20000; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  // One word, and words whose rest is carried over into the next read.
  for (const std::size_t word_length : {text.size(), std::size_t{12000}, std::size_t{8193}}) {
    // With 8193 the source hands over words of 8193, 8193 and 3614 units; with 12000 it hands over
    // 12000 and 8000.
    const std::vector<Typed> tokens = Tokenize(text, word_length);
    // One token per code unit plus the end token. This has to stop the test on failure, since the
    // loop below indexes up to the text's length.
    ASSERT_EQ(tokens.size(), text.size() + 1) << word_length;
    for (std::size_t i = 0; i < text.size(); ++i)
      ASSERT_EQ(tokens[i].text[0], text[i]) << word_length << " " << i;
  }
}

TEST(SGMLTokenizerTest, TagLongerThanTheWindowIsAssembledNotDropped) {
  // No rule can close a tag this long, so the "<" is a character and the
  // characters up to the ">" are put together into one tag.
  const std::u16string body(70000, u'a');
  // Words of 4096 units spread the 70002-unit tag over many upstream tokens, so it has to be put
  // together across reads. The four tokens are "x", the tag, "y" and the end.
  const std::vector<Typed> tokens = Tokenize(u"x<" + body + u">y", 4096);
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0], (Typed{kWord, u"x"}));
  EXPECT_EQ(tokens[1], (Typed{kStart, u"<" + body + u">"}));
  EXPECT_EQ(tokens[2], (Typed{kWord, u"y"}));
}

TEST(SGMLTokenizerTest, UnclosedLessThanBeforeLongTextKeepsEveryCharacter) {
  // Unlike the tag above, the "<" here is followed by another "<" before any ">" arrives. The
  // later <p> must come out as its own tag instead of closing the first one.
  const std::u16string text = u"<" + std::u16string(70000, u'b') + u"<p>z";
  const std::vector<Typed> tokens = Tokenize(text, 8000);
  // The tokens are checked from the back: <p>, its break, "z" and the end. How many come before
  // them is left open. The size check also keeps the unsigned subtraction below from wrapping.
  ASSERT_GE(tokens.size(), 4u);
  EXPECT_EQ(tokens[tokens.size() - 4], (Typed{kStart, u"<p>"}));
  EXPECT_EQ(tokens[tokens.size() - 2], (Typed{kWord, u"z"}));
  // Breaks and the end token have no text, so the joined texts equal the input only if each
  // character came out once and in order.
  std::u16string joined;
  for (const Typed& token : tokens) joined += token.text;
  EXPECT_EQ(joined, text);
}

TEST(SGMLTokenizerTest, LongNestedStartTagInScriptIsCounted) {
  // Every "<" in the script is tried as a start tag; these attempts all run
  // to the same far ">", the nested SCRIPT's among them.
  std::u16string filler;
  // Forty unfinished tags, 120 units in all, which have no ">" of their own before the nested
  // tag's.
  for (int i = 0; i < 40; ++i) filler += u"<b ";
  std::u16string nested = u"<script ";
  for (int i = 0; i < 100; ++i) nested += u"x ";
  nested += u">";
  // The first </script> must only balance the nested start tag. If that tag were missed, the
  // region would end there and "y" would come out as text instead of staying in the content.
  const std::u16string content = filler + nested + u"</script>y";
  // The nested tag is 209 units long and the words are 64, so its ">" lies several reads beyond
  // its "<".
  EXPECT_THAT(Tokenize(u"<script>" + content + u"</script>z", 64),
              ElementsAreArray(std::vector<Typed>{{kStart, u"<script>" + content},
                                                  {kBreak, u""},
                                                  {kEnd, u"</script>"},
                                                  {kBreak, u""},
                                                  {kWord, u"z"},
                                                  {kEof, u""}}));
}

TEST(SGMLTokenizerTest, WithoutMarkupTagsNothingIsAtomic) {
  TokenAllocator allocator;
  TokenTextStore store;
  StringTokenSource source(u"<script><b></script>", &allocator, &store);
  // Null tags are accepted. Without them <script> doesn't swallow <b>, and no breaks follow the
  // tags either.
  SGMLTokenizer tokenizer(&source, nullptr, &allocator, &store);
  std::vector<Token> tokens;
  do {
    tokens.push_back(tokenizer.Produce());
  } while (TypeOf(tokens.back()) != token_type::kEOF);
  EXPECT_THAT(TypedTokens(tokens, store),
              ElementsAreArray(std::vector<Typed>{
                  {kStart, u"<script>"}, {kStart, u"<b>"}, {kEnd, u"</script>"}, {kEof, u""}}));
}

// A bounded deterministic sweep over texts built from the characters and
// pieces that steer the scanner: every code unit must come out once.
TEST(SGMLTokenizerTest, SweepAccountsForEveryCodeUnit) {
  // Comment and tag openers appear both whole and as single characters, so that random joins also
  // make broken ones. The halves of a surrogate pair are separate pieces and may stand alone. The
  // null character needs the counting constructor, because a string built from a literal would end
  // before it.
  const std::u16string pieces[] = {u"<",
                                   u">",
                                   u"-",
                                   u"\"",
                                   u"'",
                                   u"[",
                                   u"]",
                                   u"\n",
                                   u"\r",
                                   u"&",
                                   u"#",
                                   u";",
                                   u" ",
                                   u"a",
                                   u"!",
                                   u"/",
                                   u"x41",
                                   u"amp",
                                   u"P",
                                   u"<!--",
                                   u"-->",
                                   u"<script>",
                                   u"</script>",
                                   u"<style>",
                                   u"</SCRIPT>",
                                   u"\u00e9",
                                   u"\xD83D",
                                   u"\xDE00",
                                   std::u16string(1, u'\0')};
  // A fixed seed, and plain remainders instead of library distributions, whose results may differ
  // between standard libraries. A failing round therefore comes back with the same text
  // everywhere.
  std::mt19937 random(20261217);
  const SGMLMarkupTags& tags = HtmlScheme();
  for (int round = 0; round < 3000; ++round) {
    TokenizerRun run;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) run.text += pieces[random() % std::size(pieces)];
    // Words of 1 to 7 units, so a piece such as "</script>", with 9 units, is always split between
    // upstream tokens.
    run.word_length = 1 + random() % 7;
    // Adds zero to two control tokens. The "+ 1" allows a position at the very end, and for an
    // empty text it also avoids a remainder by zero.
    for (unsigned c = random() % 3; c > 0; --c)
      run.controls.push_back(random() % (run.text.size() + 1));
    // The positions are drawn in any order but handed over ascending, as in the tests above. Equal
    // positions may remain.
    std::sort(run.controls.begin(), run.controls.end());
    // An empty string means that the accounts balance; otherwise the returned text says what went
    // wrong and is shown with the escaped input.
    ASSERT_EQ(CheckTokenizerAccounting(run, tags), "")
        << "round " << round << ": " << MarkupStageDump::Escape(run.text);
  }
}

}  // namespace
}  // namespace pellam::chain
