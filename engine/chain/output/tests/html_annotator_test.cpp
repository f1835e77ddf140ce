#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/chain/markup/html_state_recorder.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/markup/string_token_source.h"
#include "engine/chain/output/html_annotator.h"
#include "engine/testing/markup_test_support.h"

namespace pellam::chain {
namespace {

// A producer over a fixed list of tokens.
class FixedListSource final : public Producer {
 public:
  explicit FixedListSource(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}
  Token Produce() override { return tokens_.at(next_++); }

 private:
  std::vector<Token> tokens_;
  std::size_t next_ = 0;
};

// Passes its upstream's tokens on, making `spread` serials before pulling
// each, so that the tokens of a sentence lie far apart among the serials.
class SerialSpreader final : public Producer {
 public:
  SerialSpreader(Producer* upstream, TokenAllocator* allocator, std::size_t spread)
      : upstream_(upstream), allocator_(allocator), spread_(spread) {}
  Token Produce() override {
    for (std::size_t i = 0; i < spread_; ++i) allocator_->NewToken(token_type::kWord);
    return upstream_->Produce();
  }

 private:
  Producer* upstream_;
  TokenAllocator* allocator_;
  std::size_t spread_;
};

struct Word {
  // Empty: the source token at `source` is passed on itself, as the white
  // space around a sentence's text is.
  std::u16string text;
  // The offset in the source of the character the word came from; -1: none.
  int source;
};

struct AnnotatorCase {
  const char* name;
  std::u16string html;
  std::size_t sentence_end;  // where the source's one sentence ends
  std::vector<Word> translation;
  std::u16string expected;
};

class HTMLAnnotatorTest : public testing::TestWithParam<AnnotatorCase> {
 protected:
  // The source through the tokenizer and the state recorder; the translation
  // of its sentence, then what follows the sentence end, through the
  // annotator; the output joined. `spread` serials are made before each
  // source token.
  std::u16string Run(const AnnotatorCase& c, std::size_t spread = 0) {
    StringTokenSource source(c.html, &allocator_, &store_);
    source.AddControlToken(c.sentence_end, token_type::kEndOfSentence);
    SGMLTokenizer tokenizer(&source, tags_.get(), &allocator_, &store_);
    SerialSpreader spreader(&tokenizer, &allocator_, spread);
    HTMLStateRecorder recorder(&spreader, tags_.get(), &allocator_, &store_, &tracker_);
    std::vector<Token> source_tokens;
    std::map<std::size_t, Token> at_offset;
    std::size_t offset = 0;
    for (Token token; TypeOf(token = recorder.Produce()) != token_type::kEOF ||
                      source_tokens.empty() || TypeOf(source_tokens.back()) != token_type::kEOF;) {
      source_tokens.push_back(token);
      at_offset.emplace(offset, token);
      offset += store_.Text(token).size();
    }
    std::vector<Token> input;
    std::vector<WordAnnotation> words;
    for (const Word& word : c.translation) {
      if (word.text.empty()) {
        input.push_back(at_offset.at(word.source));
        continue;
      }
      const Token target = allocator_.NewToken(token_type::kWord);
      store_.Set(target, word.text);
      input.push_back(target);
      if (word.source >= 0)
        words.push_back({99999 % 65536, 0, 0, 0, 0, {at_offset.at(word.source)}, {target}});
    }
    auto end = std::find_if(source_tokens.begin(), source_tokens.end(),
                            [](Token t) { return TypeOf(t) == token_type::kEndOfSentence; });
    annotations_.Store(SerialOf(*end), words);
    input.insert(input.end(), end, source_tokens.end());
    FixedListSource upstream(input);
    HTMLAnnotator annotator(&upstream, tags_.get(), &allocator_, &store_, &annotations_, &tracker_);
    std::u16string output;
    for (Token token; TypeOf(token = annotator.Produce()) != token_type::kEOF;)
      output += store_.Text(token);
    return output;
  }

  TokenAllocator allocator_;
  TokenTextStore store_;
  std::unique_ptr<MarkupTags> tags_ = HtmlScheme().Clone();
  MarkupStateStore tracker_{tags_.get(), &store_, &allocator_};
  WordAnnotationStore annotations_;
};

TEST_P(HTMLAnnotatorTest, RebuildsTheMarkup) {
  EXPECT_EQ(Run(GetParam()), GetParam().expected);
}

// The places of a sentence's tokens are found however far apart their
// serials lie.
TEST_P(HTMLAnnotatorTest, RebuildsTheMarkupOfTokensFarApartAmongSerials) {
  EXPECT_EQ(Run(GetParam(), 50), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, HTMLAnnotatorTest,
    testing::Values(AnnotatorCase{"ReorderedWordKeepsItsElement",
                                  u"<EM>red</EM> apple",
                                  18,
                                  {{u"apple", 13}, {u" ", -1}, {u"red", 4}},
                                  u"apple <EM>red</EM>"},
                    AnnotatorCase{"UnalignedWordKeepsTheMarkupBefore",
                                  u"<EM>big</EM> dog",
                                  16,
                                  {{u"huge", 4}, {u"!", -1}, {u" hound", 13}},
                                  u"<EM>huge!</EM> hound"},
                    AnnotatorCase{"TheEndOfTheDocumentIsPassedOn",
                                  u"Hello <EM>world</EM>\n",
                                  15,
                                  {{u"Hi", 0}, {u" ", -1}, {u"earth", 10}},
                                  u"Hi <EM>earth</EM>\n"},
                    AnnotatorCase{"UnclosedElementsStayOpen", u"<EM>x", 5, {{u"y", 4}}, u"<EM>y"},
                    // Bold and italics are not carried around translated words.
                    AnnotatorCase{"DontCopyElementsAreLeftOut", u"<B>x</B>", 8, {{u"y", 3}}, u"y"},
                    AnnotatorCase{"EmptyAnchorBeforeTheFirstWordComesFirst",
                                  u"<A name=top></A>Hello world",
                                  27,
                                  {{u"Bonjour", 16}, {u" monde", 22}},
                                  u"<A name=top></A>Bonjour monde"},
                    // Markup that encloses no text goes with the next word, but
                    // stays before the white space passed on in front of it.
                    AnnotatorCase{"MarkupBeforeLeadingSpaceStaysInFront",
                                  u"<A href=p><IMG src=p.png></A>\u00a0x",
                                  31,
                                  {{u"", 29}, {u"y", 30}},
                                  u"<A href=p><IMG src=p.png></A>\u00a0y"},
                    // Markup no word carried comes out before the translation
                    // when it stood before the sentence's text, else after it.
                    AnnotatorCase{"UncarriedMarkupKeepsItsSide",
                                  u"<EM>red</EM> apple <B>x</B><HR>",
                                  31,
                                  {{u"apple", 13}},
                                  u"<EM>apple</EM><HR>"},
                    AnnotatorCase{"TrailingMarkupAfterTheLastSentence",
                                  u"<P>One.</P>\n<HR>\n",
                                  7,
                                  {{u"Un.", 3}},
                                  u"<P>Un.</P>\n<HR>\n"}),
    [](const testing::TestParamInfo<AnnotatorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pellam::chain
