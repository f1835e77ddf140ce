/*
 * Checks how a filter gathers the tokens of a sentence, asks for a translation of its text, and
 * hands the answer back as tokens with word annotations stored under the serial of the sentence's
 * end token. A test queues tokens in a list source, sets a scripted answer, and pulls until an end
 * token comes out. The scripted filter also records what it was asked, so the text sent can be
 * compared with the tokens received. Source, filter and fixture share one allocator and one text
 * store, which lets tests compare tokens by identity. An answer must be set before its sentence is
 * pulled.
 */
#include "engine/chain/markup/sgml_translation_filter.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/testing/list_source.h"
#include "engine/testing/markup_test_support.h"

namespace pellam::chain {
namespace {

using testing::ListSource;

using engine::TextRange;
using engine::WordAlignment;
using engine::WordAlignments;
using engine::WordAttributes;

// Hands out the tokens it is given, then "EOF" tokens.
// Translates with a fixed answer and records what it was asked.
class ScriptedFilter final : public SGMLTranslationFilter {
 public:
  ScriptedFilter(Producer* upstream, TokenAllocator* allocator, TokenTextStore* store,
                 WordAnnotationStore* annotations, const MarkupTags* tags)
      : SGMLTranslationFilter(upstream, allocator, store, annotations, tags) {}
  // This answer and the word records below stay in force for each further sentence until a test
  // replaces them.
  std::u16string translation;
  WordAlignments words;
  std::vector<std::u16string> asked;
  std::vector<std::u16string> foreseen;
  using SGMLTranslationFilter::GatherAhead;

 protected:
  // Only takes note. Gathering ahead announces texts here before Translate is asked for them,
  // which lets a test compare the two lists.
  void Foresee(std::u16string_view text) override { foreseen.emplace_back(text); }
  // Answers without looking at the text, so tests can give ranges that don't fit the source or the
  // translation and see how the base class copes.
  void Translate(std::u16string_view text, std::u16string& out,
                 WordAlignments& out_words) override {
    asked.emplace_back(text);
    out = translation;
    out_words = words;
  }
};

// Ranges are pairs of start and length: the source ones count in the text sent for translation,
// the target ones in the answer. A word may have several of each. The fixed attributes are there
// to be found again, unchanged, in the annotation.
WordAlignment Word(std::vector<TextRange> source, std::vector<TextRange> target,
                   std::int32_t dict_id = 1) {
  return WordAlignment(std::move(source), std::move(target),
                       WordAttributes{dict_id, 2, 0x10003, 5});
}

class SGMLTranslationFilterTest : public ::testing::Test {
 protected:
  // The tags look at the same store that Add writes to, and are linked to it before a token is
  // filtered.
  SGMLTranslationFilterTest() : tags_(HtmlScheme().Clone()) { tags_->set_text_store(&store_); }

  Token Add(std::u16string_view text, TokenType type = token_type::kWord) {
    const Token token = allocator_.NewToken(type);
    store_.Set(token, text);
    source_.tokens.push_back(token);
    return token;
  }
  // End tokens get no text, which is why the expected lists end with an empty string.
  Token AddEnd() {
    const Token token = allocator_.NewToken(token_type::kEndOfSentence);
    source_.tokens.push_back(token);
    return token;
  }
  // The filter's tokens up to and including the first end token.
  std::vector<Token> Sentence() {
    std::vector<Token> out;
    // The limit keeps a filter that never ends its sentence from hanging the test. Tokens after
    // the end stay where they are for the next call.
    for (int i = 0; i < 100; ++i) {
      out.push_back(filter_.Produce());
      const TokenType type = TypeOf(out.back());
      if (type == token_type::kEOF || type == token_type::kEndOfSentence) break;
    }
    return out;
  }
  std::vector<std::u16string> Texts(const std::vector<Token>& tokens) {
    std::vector<std::u16string> texts;
    for (const Token token : tokens) {
      // Only the last token, the sentence's end, may be something other than a word, so markup
      // that slipped through fails here.
      EXPECT_TRUE(TypeOf(token) == token_type::kWord || token == tokens.back());
      texts.emplace_back(store_.Text(token));
    }
    return texts;
  }
  std::vector<WordAnnotation> Annotations(Token end) {
    std::vector<WordAnnotation> found;
    // An entry must exist even when it holds no words: a finished sentence with nothing translated
    // still has an empty list stored under its end token.
    EXPECT_TRUE(annotations_.Find(SerialOf(end), found));
    return found;
  }

  // The order matters. The filter is built last from the addresses of the members above it, and
  // tags_ has to be filled before tags_.get() is called.
  TokenAllocator allocator_;
  TokenTextStore store_;
  WordAnnotationStore annotations_;
  std::unique_ptr<MarkupTags> tags_;
  ListSource source_{&allocator_};
  ScriptedFilter filter_{&source_, &allocator_, &store_, &annotations_, tags_.get()};
};

TEST_F(SGMLTranslationFilterTest, ASentenceOfMarkupOnlyYieldsItsEndToken) {
  Add(u"<P>", token_type::kStartTag);
  source_.tokens.push_back(allocator_.NewToken(token_type::kTokenBreak));
  const Token end = AddEnd();
  EXPECT_EQ(Sentence(), std::vector<Token>{end});
  // Without text there is no call to Translate at all, not a call with an empty string.
  EXPECT_TRUE(filter_.asked.empty());
  EXPECT_TRUE(Annotations(end).empty());
}

TEST_F(SGMLTranslationFilterTest, MarkupIsLeftOutOfTheTextAndWordsRecordTheirSourceTokens) {
  Add(u"<B>", token_type::kStartTag);
  const Token a1 = Add(u"a");
  const Token a2 = Add(u"b");
  Add(u"</B>", token_type::kEndTag);
  source_.tokens.push_back(allocator_.NewToken(token_type::kTokenBreak));  // no text: skipped
  Add(u"<", token_type::kStartTag);                                        // not markup: text
  const Token c = Add(u"c");
  const Token end = AddEnd();
  // The text sent is "ab<c", so a and b are at 0 and 1, the lone "<" at 2 and c at 3. The first
  // word takes a and b and covers "ZW", the second takes c and covers "X", and the third starts at
  // 9, beyond the text.
  filter_.translation = u"XYZW";
  filter_.words = {Word({{0, 2}}, {{2, 2}}), Word({{3, 1}}, {{0, 1}}, 99),
                   Word({{9, 1}}, {{1, 1}})};
  const std::vector<Token> out = Sentence();
  ASSERT_EQ(filter_.asked, std::vector<std::u16string>{u"ab<c"});
  // Tokens follow the order of the translation, not that of the word records: "X" belongs to the
  // second record and comes first. "Y" is left as a token of its own.
  EXPECT_EQ(Texts(out), (std::vector<std::u16string>{u"X", u"Y", u"ZW", u""}));
  EXPECT_EQ(out.back(), end);

  // Annotations keep the order of the word records, so the first one points at the third token.
  const std::vector<WordAnnotation> annotations = Annotations(end);
  ASSERT_EQ(annotations.size(), 2u) << "the word whose source selects nothing is dropped";
  EXPECT_EQ(annotations[0].source_tokens, (std::vector<Token>{a1, a2}));
  EXPECT_EQ(annotations[0].target_tokens, std::vector<Token>{out[2]});
  EXPECT_EQ(annotations[0].dictionary_id, 1);
  EXPECT_EQ(annotations[0].dictionary_word_length, 2);
  EXPECT_EQ(annotations[0].source_part_of_speech, 0x10003u);
  EXPECT_EQ(annotations[0].target_part_of_speech, 5);
  EXPECT_EQ(annotations[1].source_tokens, std::vector<Token>{c});
  EXPECT_EQ(annotations[1].target_tokens, std::vector<Token>{out[0]});
  EXPECT_EQ(annotations[1].dictionary_id, 99);
}

TEST_F(SGMLTranslationFilterTest, EveryCharacterOfTheTranslationComesOutOnceInOrder) {
  struct Case {
    const char* name;
    std::u16string translation;
    WordAlignments words;
    std::vector<std::u16string> out;
  };
  // Range starts and ends cut the translation, and uncovered stretches become tokens as well. For
  // "abcdef" the ranges 4 to 5 and 1 to 3 leave "a", "d" and "f" between them. In "wxyz" the
  // second range covers "xy", but "x" is already taken, so only "y" is new, and the third adds
  // nothing. In "xyz" the range of length 10 is cut to "z", the one starting at 7 vanishes, and -3
  // with length 4 keeps just "x".
  const Case cases[] = {
      {"no word records", u"xyz", {}, {u"xyz"}},
      {"gaps between ranges",
       u"abcdef",
       {Word({{0, 1}}, {{4, 1}}), Word({{0, 1}}, {{1, 2}})},
       {u"a", u"bc", u"d", u"e", u"f"}},
      {"a word in two pieces", u"abcd", {Word({{0, 1}}, {{3, 1}, {0, 1}})}, {u"a", u"bc", u"d"}},
      {"overlapping ranges keep only what is new",
       u"wxyz",
       {Word({{0, 1}}, {{0, 2}}), Word({{0, 1}}, {{1, 2}}), Word({{0, 1}}, {{1, 1}})},
       {u"wx", u"y", u"z"}},
      {"ranges past the end are cut",
       u"xyz",
       {Word({{0, 1}}, {{2, 10}, {7, 2}, {-3, 4}})},
       {u"x", u"y", u"z"}},
      {"empty ranges make no token", u"xyz", {Word({{0, 1}}, {{1, 0}})}, {u"xyz"}},
      {"an empty translation", u"", {Word({{0, 1}}, {{0, 1}})}, {}},
  };
  // All cases go through the same filter one after another, so something left over from one
  // sentence would spoil the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Add(u"s");
    const Token end = AddEnd();
    filter_.translation = c.translation;
    filter_.words = c.words;
    std::vector<std::u16string> expected = c.out;
    expected.push_back(u"");
    const std::vector<Token> out = Sentence();
    EXPECT_EQ(Texts(out), expected);
    EXPECT_EQ(out.back(), end);
  }
}

TEST_F(SGMLTranslationFilterTest, AnOverlapCoveredWholeLeavesItsWordWithoutTargetTokens) {
  const Token s = Add(u"s");
  const Token end = AddEnd();
  filter_.translation = u"abc";
  // The first range covers the whole of "abc", so nothing is left for the second and no further
  // cut is made. The second word keeps its annotation because it still has a source; only words
  // without source tokens are dropped.
  filter_.words = {Word({{0, 1}}, {{0, 3}}), Word({{0, 1}}, {{1, 1}})};
  const std::vector<Token> out = Sentence();
  ASSERT_EQ(out.size(), 2u);
  const std::vector<WordAnnotation> annotations = Annotations(end);
  ASSERT_EQ(annotations.size(), 2u);
  EXPECT_EQ(annotations[0].target_tokens, std::vector<Token>{out[0]});
  EXPECT_TRUE(annotations[1].target_tokens.empty());
  EXPECT_EQ(annotations[1].source_tokens, std::vector<Token>{s});
}

TEST_F(SGMLTranslationFilterTest, NoTranslateRegionsPassAroundTheTranslation) {
  const auto region = [&] {
    const Token token = allocator_.NewToken(token_type::kNoTranslate);
    source_.tokens.push_back(token);
    return token;
  };
  const Token alone = region();
  const Token first_end = AddEnd();
  // A region on its own comes out as the same token, ahead of the end, and no translation is
  // involved.
  EXPECT_EQ(Sentence(), (std::vector<Token>{alone, first_end}));
  EXPECT_TRUE(Annotations(first_end).empty());

  const Token leading = region();
  Add(u"a");
  const Token trailing = region();
  Add(u"b");
  const Token end = AddEnd();
  filter_.translation = u"AB";
  const std::vector<Token> out = Sentence();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], leading);
  EXPECT_EQ(store_.Text(out[1]), u"AB");
  // This region arrived between "a" and "b" but comes out after the whole translation, since the
  // text on both sides is translated as one piece. Only a region ahead of the first text keeps its
  // place in front.
  EXPECT_EQ(out[2], trailing);
  EXPECT_EQ(out[3], end);
  EXPECT_EQ(filter_.asked.back(), u"ab");
}

TEST_F(SGMLTranslationFilterTest, WhiteSpaceAtTheEndsPassesAsItsOwnTokens) {
  const Token line = Add(u"\n");
  const Token indent = Add(u"  ");
  Add(u"<EM>", token_type::kStartTag);
  const Token a = Add(u"a");
  Add(u" ");
  Add(u"b");
  const Token after = Add(u" ");
  const Token last_line = Add(u"\n", token_type::kNewline);
  const Token end = AddEnd();
  filter_.translation = u"AB";
  // Range 0 means "a", the first character sent. Counted over the whole sentence it would be at 3,
  // behind the line feed and two spaces.
  filter_.words = {Word({{0, 1}}, {{0, 1}})};
  const std::vector<Token> out = Sentence();
  // The space between "a" and "b" is part of the text; only white space at the two ends is kept
  // back.
  EXPECT_EQ(filter_.asked.back(), u"a b");
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], line);
  EXPECT_EQ(out[1], indent);
  EXPECT_EQ(store_.Text(out[2]), u"A");
  EXPECT_EQ(store_.Text(out[3]), u"B");
  EXPECT_EQ(out[4], after);
  // Passed through as the original token, so its newline type survives along with its text.
  EXPECT_EQ(out[5], last_line);
  EXPECT_EQ(out[6], end);
  const std::vector<WordAnnotation> found = Annotations(end);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].source_tokens, std::vector<Token>{a}) << "ranges count from the first text";

  // A sentence of white space only is not translated.
  const Token blank = Add(u" \n ");
  const Token blank_end = AddEnd();
  EXPECT_EQ(Sentence(), (std::vector<Token>{blank, blank_end}));
  // Still one request, the one for "a b", although a second sentence has gone through.
  EXPECT_EQ(filter_.asked.size(), 1u);
  EXPECT_TRUE(Annotations(blank_end).empty());
}

TEST_F(SGMLTranslationFilterTest, SentencesFollowOneAnotherAndEndsOfInputPass) {
  Add(u"one");
  const Token first = AddEnd();
  Add(u"two");
  filter_.translation = u"T";
  EXPECT_EQ(Sentence().back(), first);
  const std::vector<Token> second = Sentence();
  // No end of sentence was queued after "two", so the end of input closes it. That token also
  // serves as the key for the annotations looked up below.
  EXPECT_EQ(TypeOf(second.back()), token_type::kEOF);
  EXPECT_EQ(filter_.asked, (std::vector<std::u16string>{u"one", u"two"}));
  std::vector<WordAnnotation> found;
  EXPECT_TRUE(annotations_.Find(SerialOf(second.back()), found));
}

TEST_F(SGMLTranslationFilterTest, WordsOfLaterSentencesHoldOnlyTheirOwnTokens) {
  // The chain's writer removes each sentence's words once written, and their
  // lists are reused; a word that selected nothing is kept for the next piece.
  Add(u"a");
  Add(u"b");
  Add(u"c");
  const Token first_end = AddEnd();
  Add(u"d");
  const Token e = Add(u"e");
  const Token second_end = AddEnd();
  const Token f = Add(u"f");
  const Token third_end = AddEnd();

  filter_.translation = u"XYZ";
  // Two words are stored first, so that their lists hold several tokens before they are given back
  // and used again.
  filter_.words = {Word({{0, 2}}, {{0, 2}}, 7), Word({{2, 1}}, {{2, 1}}, 8)};
  Sentence();
  ASSERT_EQ(Annotations(first_end).size(), 2u);
  // Done by hand here in place of the writer, so that the next sentence works with used lists and
  // not with new ones.
  annotations_.Remove(SerialOf(first_end));

  filter_.translation = u"V";
  // The text is now "de". The word at 9 selects nothing and is dropped, yet its target range has
  // already claimed "V", so the word for "e" is kept with no target tokens.
  filter_.words = {Word({{9, 1}}, {{0, 1}}, 7), Word({{1, 1}}, {{0, 1}}, 9)};
  const std::vector<Token> second = Sentence();
  ASSERT_EQ(second.back(), second_end);
  const std::vector<WordAnnotation> second_words = Annotations(second_end);
  ASSERT_EQ(second_words.size(), 1u) << "the word selecting nothing is dropped";
  EXPECT_EQ(second_words[0].source_tokens, std::vector<Token>{e});
  EXPECT_TRUE(second_words[0].target_tokens.empty()) << "its range was covered before it";
  EXPECT_EQ(second_words[0].dictionary_id, 9);
  annotations_.Remove(SerialOf(second_end));

  filter_.translation = u"W";
  filter_.words = {Word({{0, 1}}, {{0, 1}}, 3)};
  // A sentence after the dropped word: neither its id 7 nor tokens of earlier sentences may turn
  // up in the single annotation.
  const std::vector<Token> third = Sentence();
  ASSERT_EQ(third.back(), third_end);
  const std::vector<WordAnnotation> third_words = Annotations(third_end);
  ASSERT_EQ(third_words.size(), 1u);
  EXPECT_EQ(third_words[0].source_tokens, std::vector<Token>{f});
  EXPECT_EQ(third_words[0].target_tokens, std::vector<Token>{third[0]});
  EXPECT_EQ(third_words[0].dictionary_id, 3);
}

TEST_F(SGMLTranslationFilterTest, SentencesGatheredAheadAreForeseenAndComeOutTheSame) {
  Add(u"one");
  const Token first = AddEnd();
  Add(u"<B>", token_type::kStartTag);
  Add(u"two");
  AddEnd();
  Add(u" ");  // white space only: nothing to foresee
  AddEnd();
  Add(u"three");
  AddEnd();
  Add(u"four");
  filter_.translation = u"T";
  // The number counts sentences beyond the one being produced. The blank sentence uses up one of
  // the two places although it announces nothing, so after the first pull "three" has not been
  // foreseen yet.
  filter_.GatherAhead(2);
  EXPECT_EQ(Sentence().back(), first);
  // Looking ahead must not translate early: only the sentence handed out has been asked for so
  // far.
  EXPECT_EQ(filter_.asked, std::vector<std::u16string>{u"one"});
  EXPECT_EQ(filter_.foreseen, (std::vector<std::u16string>{u"one", u"two"}))
      << "the sentence produced and the two after it";
  std::vector<std::u16string> texts;
  for (int i = 0; i < 4; ++i) {
    const std::vector<Token> out = Sentence();
    // A sentence of one token has only its end and is noted as empty. For the others the front
    // token is the translation or, for the blank sentence, its own space.
    texts.push_back(out.size() > 1 ? std::u16string(store_.Text(out.front())) : u"");
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"T", u" ", u"T", u"T"}));
  // Each text is announced once, although most sentences are looked at more than once while the
  // ones before them are produced. "four" is closed by the end of input and is foreseen like the
  // rest.
  EXPECT_EQ(filter_.foreseen, (std::vector<std::u16string>{u"one", u"two", u"three", u"four"}));
  EXPECT_EQ(filter_.asked, filter_.foreseen) << "everything foreseen is translated, in order";
}

}  // namespace
}  // namespace pellam::chain
