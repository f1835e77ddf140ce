#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chain/output/sgml_translation_chain_helper.h"
#include "engine/chain/user_canceled_exception.h"
#include "engine/testing/fake_sources.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

class PlainSink final : public ComObject<PlainSink, DispatchImpl<ITranslationSink>> {
 public:
  HRESULT WriteCharacters(BSTR data) override {
    text += BstrView(data);
    return S_OK;
  }
  std::u16string text;
};

// Ends a sentence after every "." and at the end of input.
class PeriodEnder final : public Filter {
 public:
  Token Produce() override {
    if (!queue_.empty()) {
      const Token token = queue_.front();
      queue_.pop_front();
      return token;
    }
    const Token token = PullUpstream();
    if (store_ != nullptr && store_->Text(token) == u".")
      queue_.push_back(allocator_->NewToken(token_type::kEndOfSentence));
    if (TypeOf(token) == token_type::kEOF && !after_end_) {
      queue_.push_back(token);
      after_end_ = true;
      return allocator_->NewToken(token_type::kEndOfSentence);
    }
    after_end_ = TypeOf(token) == token_type::kEndOfSentence;
    return token;
  }
  TokenQueue queue_;
  bool after_end_ = false;
};

// "Translates" each run of letters into one upper-case word, annotated with
// the characters it came from; everything else passes.
class UpperCaseTranslator final : public Filter {
 public:
  explicit UpperCaseTranslator(WordAnnotationStore* annotations) : annotations_(annotations) {}
  Token Produce() override {
    while (queue_.empty()) Fill();
    const Token token = queue_.front();
    queue_.pop_front();
    return token;
  }

 private:
  void Fill() {
    std::vector<WordAnnotation> words;
    std::vector<Token> run;
    const auto flush = [&] {
      if (run.empty()) return;
      std::u16string text;
      for (const Token t : run) text += ToUpper(store_->Text(t));
      const Token word = allocator_->NewToken(token_type::kWord);
      store_->Set(word, text);
      words.push_back({30003, 0, 0, 0, 0, run, {word}});
      queue_.push_back(word);
      run.clear();
    };
    for (;;) {
      const Token token = PullUpstream();
      const bool letter = TypeOf(token) == token_type::kWord && store_->Text(token).size() == 1 &&
                          IsAlpha(store_->Text(token)[0]);
      if (letter) {
        run.push_back(token);
        continue;
      }
      flush();
      queue_.push_back(token);
      if (TypeOf(token) == token_type::kEndOfSentence || TypeOf(token) == token_type::kEOF) {
        annotations_->Store(SerialOf(token), words);
        return;
      }
    }
  }
  WordAnnotationStore* annotations_;
  TokenQueue queue_;
};

class PassThrough final : public Filter {
 public:
  Token Produce() override { return PullUpstream(); }
};

class TestChainHelper final : public SGMLTranslationChainHelper {
 public:
  TestChainHelper(IUnknown* source, IUnknown* sink, std::u16string base_url,
                  Serial last_serial = TokenAllocator::kLastSerial)
      : SGMLTranslationChainHelper(source, sink, nullptr, {}, last_serial),
        base_url_(std::move(base_url)),
        translator_(&annotations_) {
    ender_.SetTokenAllocator(&allocator_);
    ender_.SetTextStore(&store_);
    translator_.SetTextStore(&store_);
  }

 protected:
  void ConfigureChain(SGMLTranslationChain& chain) override {
    chain.SetSentenceEnder(&ender_);
    chain.SetTranslationFilter(&translator_);
    chain.SetTagTranslator(&tags_filter_);
    chain.SetMarkupSchemeURL("builtin://HTMLMarkup");
  }
  std::u16string GetBaseURL() const override { return base_url_; }

 private:
  std::u16string base_url_;
  PeriodEnder ender_;
  UpperCaseTranslator translator_;
  PassThrough tags_filter_;
};

struct ChainCase {
  const char* name;
  std::u16string input;
  std::u16string base_url;
  std::u16string expected;
};

class SGMLTranslationChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(SGMLTranslationChainTest, TranslatesTextAndCarriesTheMarkup) {
  auto source = testing::ChunkSource::Split(GetParam().input, 7);
  auto sink = MakeComObject<PlainSink>();
  TestChainHelper helper(source->Identity(), sink->Identity(), GetParam().base_url);
  helper.Run();
  EXPECT_EQ(sink->text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SGMLTranslationChainTest,
    ::testing::Values(
        ChainCase{"InlineMarkupAndTheEndOfTheDocument", u"<P>Hello <EM>world</EM>.</P>\n", u"",
                  u"<P>HELLO <EM>WORLD</EM>.</P>\n"},
        ChainCase{"TrailingMarkupAfterTheLastSentence", u"Hello <EM>world</EM>", u"",
                  u"HELLO <EM>WORLD</EM>"},
        ChainCase{"ReferencesCodeAndScriptsAreKept",
                  u"<P>a &amp; b &lt;c&gt;</P><CODE>x &amp; y</CODE>"
                  u"<SCRIPT>if (a < b) go();</SCRIPT>",
                  u"",
                  u"<P>A &amp; B &lt;C&gt;</P><CODE>x &amp; y</CODE>"
                  u"<SCRIPT>if (a < b) go();</SCRIPT>"},
        ChainCase{"BaseInserted", u"<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>x</BODY></HTML>",
                  u"example.org/",
                  u"<HTML><HEAD>\n<BASE href=\"http://example.org/\">\n<TITLE>T</TITLE></HEAD>"
                  u"<BODY>X</BODY></HTML>"},
        ChainCase{"LineBreaksAsDelivered", u"One.\r\nTwo.\r\n", u"", u"ONE.\nTWO.\n"}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return info.param.name; });

TEST(SGMLTranslationChainStopTest, AStopBeforeTheRunCancelsIt) {
  auto source = testing::ChunkSource::Split(u"<P>Hello.</P>", 4);
  auto sink = MakeComObject<PlainSink>();
  TestChainHelper helper(source->Identity(), sink->Identity(), u"");
  helper.RequestStop();
  EXPECT_THROW(helper.Run(), UserCanceledException);
  EXPECT_TRUE(sink->text.empty());
}

TEST(SGMLTranslationChainLimitTest, AnElevenMegabytePageTranslatesWhole) {
  // More tokens than a 24-bit serial numbers: the page once stopped short.
  const std::u16string paragraph = u"<P>One <EM>more</EM> sentence of the long page.</P>\n";
  std::u16string page;
  page.reserve(11'000'000 + paragraph.size());
  while (page.size() < 11'000'000) page += paragraph;
  auto source = testing::ChunkSource::Split(page, 65536);
  auto sink = MakeComObject<PlainSink>();
  TestChainHelper helper(source->Identity(), sink->Identity(), u"");
  helper.Run();
  EXPECT_TRUE(sink->text == ToUpper(page)) << sink->text.size() << " of " << page.size();
}

TEST(SGMLTranslationChainLimitTest, RunningOutOfSerialsFailsTheRun) {
  std::u16string page;
  for (int i = 0; i < 200; ++i) page += u"<P>One <EM>more</EM> sentence.</P>\n";
  auto source = testing::ChunkSource::Split(page, 64);
  auto sink = MakeComObject<PlainSink>();
  TestChainHelper helper(source->Identity(), sink->Identity(), u"", 2000);
  EXPECT_THROW(helper.Run(), TokenSerialsExhausted);
  // What was written before is whole sentences of the translation, and not all of them.
  const std::u16string whole = ToUpper(page);
  EXPECT_LT(sink->text.size(), whole.size());
  EXPECT_EQ(sink->text, whole.substr(0, sink->text.size()));
}

}  // namespace
}  // namespace pellam::chain
