/*
 * Drives the terminal consumers over short token sequences and checks what the client's sink and
 * progress objects receive. Most tests feed a hand-made ListSource; the last one builds a real
 * path from a chunked source through the head, a sentence-ending filter and the SentenceRetriever.
 * Tokens carry no text themselves, so the source, the test and the consumer have to share the
 * fixture's allocator and store. A single Step works through the whole input, and the interfaces a
 * sink offers decide whether it gets plain characters or sentences with word arrays.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chain/output/sentence_retriever.h"
#include "engine/chain/output/sgml_terminal_consumer.h"
#include "engine/chain/output/terminal_consumer_from_translation_sink.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/list_source.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::chain {
namespace {

using testing::ListSource;

using engine::TextRange;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Offers only the character interface, so a consumer has to fall back to plain writes. Setting
// `result` to a failure turns it into a sink that refuses them.
class PlainSink final : public ComObject<PlainSink, DispatchImpl<ITranslationSink>> {
 public:
  HRESULT WriteCharacters(BSTR data) override {
    // A refused write is not recorded, so `writes` holds only what was accepted.
    if (FAILED(result)) return result;
    writes.emplace_back(BstrView(data));
    return S_OK;
  }
  HRESULT result = S_OK;
  std::vector<std::u16string> writes;
};

// Offers both sink interfaces; records what WriteSentence receives.
class FancySink final : public ComObject<FancySink, DispatchImpl<IFancyTranslationSink>,
                                         DispatchImpl<ITranslationSink>> {
 public:
  struct Sentence {
    engine::WordAlignments words;
    bool all_empty;
    LONG consumed;
    std::u16string text;
  };
  // The arrays are decoded and the text is copied during the call, because COM input arguments
  // remain the caller's and may be freed once it returns.
  HRESULT WriteSentence(VARIANT a0, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5,
                        VARIANT a6, VARIANT a7, VARIANT a8, VARIANT a9, LONG consumed,
                        BSTR text) override {
    const engine::WordArrayVariants arrays = {&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
    bool all_empty = true;
    // Looks at the raw variants, so a sentence sent without arrays can be told from one whose
    // arrays were passed.
    for (const VARIANT* v : arrays) all_empty = all_empty && v->vt == VT_EMPTY;
    sentences.push_back({engine::VariantArraysToRanges(arrays), all_empty, consumed,
                         std::u16string(BstrView(text))});
    return S_OK;
  }
  // Only counted: a consumer that found the richer interface is expected to leave this one alone,
  // so the count should stay 0.
  HRESULT WriteCharacters(BSTR) override {
    ++plain_writes;
    return S_OK;
  }
  std::vector<Sentence> sentences;
  int plain_writes = 0;
};

// A valid COM object that is no sink, for the case where the interface query has to fail.
class NoSink final : public ComObject<NoSink, DispatchImpl<ITranslationSource>> {
 public:
  HRESULT ReadCharacters(BSTR* data) override {
    *data = nullptr;
    return S_OK;
  }
};

class Progress final : public ComObject<Progress, DispatchImpl<ISimpleTranslationProgress>> {
 public:
  explicit Progress(float seconds, HRESULT note_result = S_OK)
      : seconds_(seconds), note_result_(note_result) {}
  HRESULT get_NotificationFrequency(FLOAT* seconds) override {
    *seconds = seconds_;
    return S_OK;
  }
  HRESULT NoteBytesProcessed(INT count) override {
    // Recorded before the result is returned, so a note that fails still counts as one call.
    notes.push_back(count);
    return note_result_;
  }
  HRESULT Done(LONG) override { return S_OK; }
  std::vector<int> notes;

 private:
  float seconds_;
  HRESULT note_result_;
};

// The test framework builds a new fixture for each test, so tokens and texts do not leak from one
// test into the next.
class TerminalConsumerTest : public ::testing::Test {
 protected:
  // Each call makes a new token, so two tokens with the same text are still distinct. Databases
  // and annotations match by token, not by spelling.
  Token Make(TokenType type, std::u16string_view text) {
    const Token token = allocator_.NewToken(type);
    store_.Set(token, text);
    return token;
  }
  // Nothing is put in the store for this token; it marks a border and adds no text to the output.
  Token End() { return allocator_.NewToken(token_type::kEndOfSentence); }

  TokenAllocator allocator_;
  TokenTextStore store_;
};

TEST_F(TerminalConsumerTest, PlainSinkGetsEachSentenceAndTheEndOfTheDocument) {
  auto sink = MakeComObject<PlainSink>();
  // A braced list is evaluated from left to right, so the tokens are allocated in reading order.
  // The sentence end closes the first write; the newline, end tag and newline after it have no end
  // of their own and are flushed together when the input runs out.
  ListSource source({Make(token_type::kWord, u"Hello"), Make(token_type::kSpace, u" "),
                     Make(token_type::kWord, u"world."), End(), Make(token_type::kNewline, u"\n"),
                     Make(token_type::kEndTag, u"</EM>"), Make(token_type::kNewline, u"\n")},
                    &allocator_);
  TerminalConsumerFromITranslationSink consumer(sink.Get(), &source, &store_, nullptr);
  EXPECT_FALSE(consumer.Step());
  EXPECT_THAT(sink->writes, ElementsAre(u"Hello world.", u"\n</EM>\n"));
}

TEST_F(TerminalConsumerTest, NothingIsWrittenForAnEmptyInput) {
  auto sink = MakeComObject<PlainSink>();
  // The end of the input comes at once, and no empty string may be written for it.
  ListSource source({}, &allocator_);
  TerminalConsumerFromITranslationSink consumer(sink.Get(), &source, &store_, nullptr);
  EXPECT_FALSE(consumer.Step());
  EXPECT_THAT(sink->writes, IsEmpty());
}

TEST_F(TerminalConsumerTest, SinkFailuresAreRaisedWithTheirResult) {
  struct Case {
    ComPtr<IUnknown> sink;
    HRESULT expected;
  };
  auto failing = MakeComObject<PlainSink>();
  failing->result = E_ACCESSDENIED;
  // Each case holds its own reference; without it the NoSink object would be gone as soon as its
  // temporary pointer was destroyed. The cases are a failing write, an object without a sink
  // interface, and no object at all.
  const std::vector<Case> cases = {
      {ComPtr<IUnknown>(failing->Identity()), E_ACCESSDENIED},
      {ComPtr<IUnknown>(MakeComObject<NoSink>()->Identity()), E_NOINTERFACE},
      {nullptr, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    auto progress = MakeComObject<Progress>(0.0f);
    ListSource source({Make(token_type::kWord, u"x"), End()}, &allocator_);
    // Built outside the try block, so construction has to succeed even with a null or unsuitable
    // sink, and the error has to come out of Step.
    TerminalConsumerFromITranslationSink consumer(c.sink.Get(), &source, &store_,
                                                  progress->Identity());
    try {
      consumer.Step();
      ADD_FAILURE() << "no exception";
    } catch (const HresultException& e) {
      EXPECT_EQ(e.hr(), c.expected);
    }
    // A frequency of 0 asks for a note after every sentence, so an empty list shows that nothing
    // is noted for a sentence that was not delivered.
    EXPECT_THAT(progress->notes, IsEmpty());
  }
}

TEST_F(TerminalConsumerTest, FancySinkGetsWordRangesIntoTheSourceAndTheCrLfOutput) {
  CompoundTokenDatabase references;
  SentenceTokensDatabase sentences;
  WordAnnotationStore annotations;
  // Source "Hello &amp;\n", translated "Bonjour &amp;\n".
  const Token hello = Make(token_type::kWord, u"Hello");
  const Token space = Make(token_type::kSpace, u" ");
  const Token reference = Make(token_type::kReference, u"&amp;");
  const Token ampersand = Make(token_type::kWord, u"&");
  // Links the word "&" to its source spelling. Source ranges are measured on the five units of
  // "&amp;"; measured on the one-unit word, the sentence would come to 8 units and not 12.
  references.Add(ampersand, {reference});
  const Token newline = Make(token_type::kNewline, u"\n");
  const Token end = End();
  // The source tokens are filed under the sentence's end token, which is how the consumer finds
  // them when that token arrives.
  sentences.Store(end, {hello, space, ampersand, newline, end});
  const Token bonjour = Make(token_type::kWord, u"Bonjour");
  const Token out_space = Make(token_type::kSpace, u" ");
  const Token out_ampersand = Make(token_type::kWord, u"&amp;");
  const Token out_newline = Make(token_type::kNewline, u"\n");
  const Token missing = Make(token_type::kWord, u"gone");
  // Filed under the serial of the same end token. The third and fourth records each name the token
  // `missing`, which is in neither the source nor the output sentence, once on the source side and
  // once on the target side.
  annotations.Store(SerialOf(end), {
                                       {30003, 6, 3, 5, 0, {hello}, {bonjour}},
                                       {7, 2, 1, 4, 0, {ampersand}, {out_ampersand}},
                                       {9, 1, 1, 1, 0, {missing}, {out_space}},
                                       {8, 1, 1, 1, 0, {space}, {missing}},
                                   });
  auto sink = MakeComObject<FancySink>();
  ListSource source(
      {bonjour, out_space, out_ampersand, out_newline, end, Make(token_type::kWord, u"z"), End()},
      &allocator_);
  TerminalConsumerFromITranslationSink consumer(sink->Identity(), &source, &store_, nullptr);
  consumer.SetCompoundTokenDatabase(&references);
  consumer.SetSentenceTokensDatabase(&sentences);
  consumer.SetAnnotationStore(&annotations);
  EXPECT_FALSE(consumer.Step());

  EXPECT_EQ(sink->plain_writes, 0);
  ASSERT_EQ(sink->sentences.size(), 2u);
  const FancySink::Sentence& first = sink->sentences[0];
  EXPECT_EQ(first.text, u"Bonjour &amp;\r\n");
  // Hello 5, space 1, "&amp;" 5 and line feed 1 make 12 source units. The CR added on output does
  // not count here.
  EXPECT_EQ(first.consumed, 12);
  // Four records give three words: the one whose target token is missing is dropped, while the one
  // whose source token is missing stays.
  ASSERT_EQ(first.words.size(), 3u);
  EXPECT_THAT(first.words[0].source_ranges(), ElementsAre(TextRange{0, 5}));
  EXPECT_THAT(first.words[0].target_ranges(), ElementsAre(TextRange{0, 7}));
  // The id 30003 comes back as 99999, while 7 further down comes back unchanged.
  EXPECT_EQ(first.words[0].GetDictID(), 99999);
  EXPECT_EQ(first.words[0].GetDictWordLen(), 3);
  EXPECT_EQ(first.words[0].GetSourcePOS(), 5);
  EXPECT_EQ(first.words[0].GetTargetPOS(), 6);
  // Ranges are start and length. In the source "&amp;" follows Hello and the space, so it starts
  // at 6; in the output it follows the seven units of Bonjour and a space, so it starts at 8.
  EXPECT_THAT(first.words[1].source_ranges(), ElementsAre(TextRange{6, 5}));
  EXPECT_THAT(first.words[1].target_ranges(), ElementsAre(TextRange{8, 5}));
  EXPECT_EQ(first.words[1].GetDictID(), 7);
  // A word whose source tokens are all missing keeps a (0, 0) source range.
  EXPECT_THAT(first.words[2].source_ranges(), ElementsAre(TextRange{0, 0}));
  EXPECT_THAT(first.words[2].target_ranges(), ElementsAre(TextRange{7, 1}));
  // The remainder after the last sentence end: no words, all arrays empty.
  const FancySink::Sentence& last = sink->sentences[1];
  EXPECT_EQ(last.text, u"z");
  EXPECT_TRUE(last.all_empty);
  // No source tokens were stored for the end token after "z", so there is nothing to measure.
  EXPECT_EQ(last.consumed, 0);
  // A written sentence's records are let go.
  std::vector<Token> parts;
  EXPECT_FALSE(sentences.GetParts(end, parts));
  std::vector<WordAnnotation> words;
  EXPECT_FALSE(annotations.Find(SerialOf(end), words));
  // The compound entry is not tied to one sentence and is still there after the write.
  EXPECT_TRUE(references.GetParts(ampersand, parts));
}

TEST_F(TerminalConsumerTest, ProgressFollowsTheNotificationFrequency) {
  struct Case {
    float seconds;
    HRESULT note_result;
    std::size_t expected_notes;
  };
  const std::vector<Case> cases = {
      {0.0f, S_OK, 3},     // after every sentence
      {-1.0f, S_OK, 0},    // off
      {1000.0f, S_OK, 1},  // the first sentence only
      {0.0f, E_FAIL, 1},   // a failing note switches progress off
  };
  for (const Case& c : cases) {
    auto sink = MakeComObject<PlainSink>();
    auto progress = MakeComObject<Progress>(c.seconds, c.note_result);
    ListSource source({Make(token_type::kWord, u"a"), End(), Make(token_type::kWord, u"b"), End(),
                       Make(token_type::kWord, u"c"), End()},
                      &allocator_);
    TerminalConsumerFromITranslationSink consumer(sink->Identity(), &source, &store_,
                                                  progress->Identity());
    EXPECT_FALSE(consumer.Step());
    // All three sentences arrive in every case: a failing progress object must not disturb the
    // translation.
    EXPECT_EQ(sink->writes.size(), 3u);
    EXPECT_EQ(progress->notes.size(), c.expected_notes) << c.seconds;
  }
}

// Hands out the characters of the head's runs one by one, as the markup
// chain's tokenizer does, and ends a sentence after every line feed.
class EndAfterLineFeed final : public Filter {
 public:
  EndAfterLineFeed(Producer* upstream, TokenAllocator* allocator, TokenTextStore* store)
      : Filter(upstream, allocator, store) {}
  // Pulls only when the queue is empty, so a token passed straight through, such as the one at the
  // end of the input, cannot overtake queued characters. A run without characters leaves the queue
  // empty and the loop pulls again.
  Token Produce() override {
    while (queue_.empty()) {
      const Token token = PullUpstream();
      if (TypeOf(token) != token_type::kWord) return token;
      for (const char16_t c : store_->Text(token)) {
        const Token character = allocator_->NewToken(token_type::kWord);
        store_->Set(character, std::u16string_view(&c, 1));
        queue_.push_back(character);
        // Queued behind the line feed, so the line feed belongs to the sentence it ends.
        if (c == u'\n') queue_.push_back(allocator_->NewToken(token_type::kEndOfSentence));
      }
    }
    const Token token = queue_.front();
    queue_.pop_front();
    return token;
  }

 private:
  TokenQueue queue_;
};

TEST_F(TerminalConsumerTest, SourceLengthsCountLineBreaksAsTheClientDeliveredThem) {
  // CR LF, LF and a lone CR, the CR LF split across two reads.
  auto chunks =
      MakeComObject<testing::ChunkSource>(std::vector<std::u16string>{u"ab\r", u"\ncd\nef\rg"});
  ProducerFromITranslationSource head(chunks->Identity(), &allocator_, false);
  // The head's constructor takes no text store, so it has to be set before the first token is
  // pulled.
  head.SetTextStore(&store_);
  EndAfterLineFeed ender(&head, &allocator_, &store_);
  SentenceTokensDatabase sentences;
  // The retriever files each sentence's source tokens in the database that the consumer reads
  // below, so both need the same one.
  SentenceRetriever retriever(&ender, &allocator_, &sentences);
  auto sink = MakeComObject<FancySink>();
  auto progress = MakeComObject<Progress>(0.0f);
  SGMLTerminalConsumer consumer(sink->Identity(), &retriever, &store_, progress->Identity());
  consumer.SetSentenceTokensDatabase(&sentences);
  // In the tokens every break is already a single LF, so the lengths as delivered have to come
  // from the head.
  consumer.SetSourceProducer(&head);
  EXPECT_FALSE(consumer.Step());

  std::vector<LONG> consumed;
  std::vector<std::u16string> texts;
  for (const auto& sentence : sink->sentences) {
    consumed.push_back(sentence.consumed);
    texts.push_back(sentence.text);
  }
  // The first read ends with the CR, so "ab\r" counts 3, and the LF completing the pair falls to
  // the next sentence: "\ncd\n" is 4. Then "ef\r" is 3 and "g" is 1, together the 11 units of both
  // chunks.
  EXPECT_THAT(consumed, ElementsAre(3, 4, 3, 1));
  // Each break goes out as CR LF whatever its form in the source, and "g" is written although no
  // line feed ends it.
  EXPECT_THAT(texts, ElementsAre(u"ab\r\n", u"cd\r\n", u"ef\r\n", u"g"));
  // Progress counts what the head has handed out: the whole run "cd\nef"
  // by the time the sentence "cd\n" is written.
  EXPECT_THAT(progress->notes, ElementsAre(3, 9, 10, 11));
}

}  // namespace
}  // namespace pellam::chain
