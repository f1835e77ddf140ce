// The engine-backed translation stages of the markup chain over the stand-in
// translation library.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/testing/recording_error_sink.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/server/markup/cxx_tag_translator.h"
#include "engine/server/markup/cxx_translation_filter.h"
#include "engine/server/tests/engine_binding_fixture.h"
#include "engine/testing/list_source.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

using chain::testing::ListSource;

using chain::Token;
namespace token_type = chain::token_type;

// Hands out the tokens it is given, then "EOF" tokens.
class MarkupTranslationTest : public EngineBindingTest {
 protected:
  // The tag table is filled from the built-in HTML scheme before a test builds its stage, as both
  // the filter and the tag translator are given a pointer to tags_.
  void SetUp() override {
    UseProgramFolder(PELLAM_BIN_DIR);
    chain::MarkupSchemeLoader().Load(tags_, "builtin://HTMLMarkup", &store_, nullptr);
  }
  // Stores the text under a new token and queues it, so tokens come out of source_ in the order of
  // the calls. The token is returned so that a test can check for that very token later.
  Token Add(std::u16string_view text, chain::TokenType type = token_type::kWord) {
    const Token token = allocator_.NewToken(type);
    store_.Set(token, text);
    source_.tokens.push_back(token);
    return token;
  }
  IDispatch* StyleObject() { return static_cast<ITranslationPreferences2*>(style_.Get()); }

  // Each start tag through `translator` becomes a new token with the text
  // given.
  struct TagCase {
    std::u16string_view in;
    std::u16string_view out;
  };
  // Queues one tag and then takes one token from the translator. This works only if everything
  // queued before has been consumed; otherwise a case would be compared with the output of an
  // earlier tag.
  void ExpectTagsTranslated(CxXTagTranslator& translator, std::initializer_list<TagCase> cases) {
    for (const TagCase& c : cases) {
      const Token in = Add(c.in, token_type::kStartTag);
      const Token out = translator.Produce();
      EXPECT_NE(out, in) << ToUtf8(c.in);
      EXPECT_EQ(store_.Text(out), c.out) << ToUtf8(c.in);
    }
  }

  ComPtr<testing::FakePreferences> style_ =
      Style({u"file:///User.zdujct", u"file:///System.sdjct"});
  chain::TokenAllocator allocator_;
  chain::TokenTextStore store_;
  chain::SGMLMarkupTags tags_;
  // Declared after allocator_, whose address it takes.
  ListSource source_{&allocator_};
};

// The words of the sentence are split by single characters and sit inside "<EM>". The translation
// comes out as words only, the tags are not passed on, and the leading blank is kept in front.
TEST_F(MarkupTranslationTest, SentencesAreTranslatedAroundTheirMarkup) {
  chain::WordAnnotationStore annotations;
  CxXTranslationFilter filter(&source_, &allocator_, &store_, &annotations, &tags_, StyleObject(),
                              nullptr);
  Add(u" ");
  Add(u"<EM>", token_type::kStartTag);
  const Token watashi = Add(u"私");
  const Token ta = Add(u"た");
  const Token chi = Add(u"ち");
  Add(u"</EM>", token_type::kEndTag);
  // Made without Add because it has no text; the token itself is kept to recognize the end of the
  // sentence in the output.
  const Token end = allocator_.NewToken(token_type::kEndOfSentence);
  source_.tokens.push_back(end);

  std::u16string text;
  std::vector<Token> words;
  // The filter must hand on the same end token that went in. Anything else that is not a word,
  // "EOF" included, fails the assertion and leaves the loop.
  for (Token token; (token = filter.Produce()) != end;) {
    ASSERT_EQ(chain::TypeOf(token), token_type::kWord);
    words.push_back(token);
    text += store_.Text(token);
  }
  EXPECT_EQ(text, u" 我們");
  std::vector<chain::WordAnnotation> found;
  // Annotations are filed under the serial of the token that ends the sentence. Here the three
  // source tokens map together to the one target word, and the blank belongs to no annotation.
  ASSERT_TRUE(annotations.Find(chain::SerialOf(end), found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].source_tokens, (std::vector<Token>{watashi, ta, chi}));
  ASSERT_EQ(found[0].target_tokens.size(), 1u);
  EXPECT_EQ(store_.Text(found[0].target_tokens[0]), u"我們");
  EXPECT_EQ(found[0].dictionary_id, 1);
}

// Sentences are translated ahead of the one produced, on another thread:
// each still gets its own translation, in order, and one the library fails
// on passes through and is reported.
TEST_F(MarkupTranslationTest, SentencesTranslatedAheadComeOutInOrderAndAFailureIsReported) {
  // Replaces the folder chosen in SetUp with one holding the scripted library, before the filter
  // is made.
  UseProgramFolder(ProgramFolder("markup-ahead", FakeEngine("scripted")));
  const auto errors = MakeComObject<testing::RecordingErrorSink>();
  chain::WordAnnotationStore annotations;
  CxXTranslationFilter filter(&source_, &allocator_, &store_, &annotations, &tags_, StyleObject(),
                              static_cast<ITranslationError*>(errors.Get()));
  constexpr int kSentences = 100;  // several times the sentences gathered ahead
  std::vector<std::u16string> expected;
  for (int i = 0; i < kSentences; ++i) {
    // The "!" in sentence 57 is what makes the library fail. Since the library otherwise copies
    // its input, the text expected is the input for every sentence, and a swapped or lost one
    // shows by its number.
    std::u16string text = u"sentence " + ToUtf16(std::to_string(i)) + (i == 57 ? u"!" : u"");
    Add(u"<P>", token_type::kStartTag);
    Add(text);
    source_.tokens.push_back(allocator_.NewToken(token_type::kEndOfSentence));
    expected.push_back(std::move(text));
  }
  source_.tokens.push_back(allocator_.NewToken(token_type::kEOF));

  std::vector<std::u16string> produced;
  std::u16string sentence;
  for (Token token; chain::TypeOf(token = filter.Produce()) != token_type::kEOF;) {
    if (chain::TypeOf(token) == token_type::kEndOfSentence) {
      // Takes the finished sentence and leaves an empty string for the next one.
      produced.push_back(std::exchange(sentence, u""));
    } else if (!chain::MarkupTags::IsMarkupToken(token)) {
      sentence += store_.Text(token);
    }
  }
  EXPECT_EQ(produced, expected) << "the library copies; the failing one passes through";
  EXPECT_EQ(errors->reports().size(), 1u);
}

// Values of ALT and TITLE are translated, while SRC and HREF stay as they are. Quoting is kept as
// written: an unquoted value stays unquoted, a double quote inside single quotes stays plain, and
// "&amp;" comes out as "&amp;" again.
TEST_F(MarkupTranslationTest, AttributeValuesAreTranslatedAndEscaped) {
  CxXTagTranslator translator(&source_, &tags_, &allocator_, &store_, StyleObject(), nullptr);
  ExpectTagsTranslated(translator,
                       {
                           {uR"(<IMG SRC="a.png" ALT=私たち TITLE="先生">)",
                            uR"(<IMG SRC="a.png" ALT=我們 TITLE="老師">)"},
                           {uR"(<A HREF="x" title='私 "' >)", uR"(<A HREF="x" title='我 "' >)"},
                           {uR"(<IMG ALT="私 'a' 私">)", uR"(<IMG ALT="我 'a' 我">)"},
                           {uR"(<IMG ALT=私&amp;私>)", uR"(<IMG ALT=我&amp;我>)"},
                       });
  const Token plain = Add(u"<P>", token_type::kStartTag);
  // A tag with nothing to translate comes out as the same token, whereas a translated one gets a
  // new token.
  EXPECT_EQ(translator.Produce(), plain);
}

// Values foreseen are translated ahead; what is reached comes out as it
// would unforeseen, also when a foreseen tag never comes, tags come in
// another order, or a tag was not foreseen.
TEST_F(MarkupTranslationTest, AttributeValuesForeseenComeOutAsWhenReached) {
  CxXTagTranslator translator(&source_, &tags_, &allocator_, &store_, StyleObject(), nullptr);
  translator.Foresee(uR"(<IMG ALT="先生">)");
  translator.Foresee(uR"(<IMG SRC="a.png" ALT=私たち TITLE="先生">)");
  translator.Foresee(uR"(<IMG ALT="never reached">)");
  translator.Foresee(uR"(<A HREF="x" title='私 "' >)");
  translator.Foresee(uR"(<IMG ALT="私たち">)");
  // The tags arrive in an order other than foreseen: the second foreseen comes first and the first
  // comes fourth. The third foreseen tag never comes, and the last tag here was not announced. A
  // wait for values in foreseen order would get stuck or give a tag the wrong text.
  ExpectTagsTranslated(translator,
                       {
                           {uR"(<IMG SRC="a.png" ALT=私たち TITLE="先生">)",
                            uR"(<IMG SRC="a.png" ALT=我們 TITLE="老師">)"},
                           {uR"(<IMG ALT="私たち">)", uR"(<IMG ALT="我們">)"},
                           {uR"(<A HREF="x" title='私 "' >)", uR"(<A HREF="x" title='我 "' >)"},
                           {uR"(<IMG ALT="先生">)", uR"(<IMG ALT="老師">)"},
                           {uR"(<IMG ALT="私 'a' 私">)", uR"(<IMG ALT="我 'a' 我">)"},
                       });
}

TEST_F(MarkupTranslationTest, TheValuesToTranslateAreThoseTranslated) {
  CxXTagTranslator translator(&source_, &tags_, &allocator_, &store_, StyleObject(), nullptr);
  struct Case {
    std::u16string_view tag;
    std::vector<std::u16string_view> values;
  } const cases[] = {
      {uR"(<IMG SRC="a.png" ALT=x TITLE="y z">)", {u"x", u"y z"}},
      {uR"(<IMG ALT="  " TITLE='open)", {}},  // blank, and a quote not closed
      {uR"(<P CLASS="c">)", {}},
      {uR"(<A TITLE="t" HREF="u">)", {u"t"}},
      {u"", {}},
  };
  // One vector serves all cases, so each call has to replace what the last one left: the second
  // case expects nothing right after a case with two values. Quotes are not part of a value, as "y
  // z" in the first case shows.
  std::vector<std::u16string_view> values;
  for (const Case& c : cases) {
    translator.ValuesToTranslate(c.tag, values);
    EXPECT_EQ(values, c.values) << ToUtf8(c.tag);
  }
}

}  // namespace
}  // namespace pellam::engine
