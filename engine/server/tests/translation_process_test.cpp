// Translation through the engine server program from a client process:
// Translate, StartTranslation with this process's source, sink, progress and
// error objects (every callback crosses the bus), stopping, several clients
// at once, the server's life while a translation is held, what the server
// ignores of a client's objects, and sentence ends. The server translates with the stand-in engine
// and its default style.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/testing/recording_error_sink.h"
#include "engine/testing/engine_client.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/gated_source.h"
#include "engine/testing/recording_client_objects.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;
using namespace engine_client;
using chain::testing::ChunkSource;
using chain::testing::SentenceSource;
using chain::testing::VectorVariant;
using engine::testing::FancyRecordingSink;
using engine::testing::GatedSource;
using engine::testing::PlainRecordingSink;
using engine::testing::RecordingErrorSink;
using engine::testing::RecordingProgress;
using engine::testing::UnreadableContext;

// Everyday sentences and what the server makes of them: the stand-in engine's
// Chinese without kana, turned into Traditional script, and for the greeting
// the pair of the example-sentence file shipped with the server.
constexpr std::pair<const char16_t*, const char16_t*> kSentences[] = {
    {u"私は学生です。", u"我是學生。"},
    {u"今日は天気がいいです。", u"今天天氣很好。"},
    {u"日本語を勉強します。", u"學習日語。"},
    {u"おはようございます。", u"早安。"},
    {u"友達と映画を見ました！", u"和朋友看了電影！"},
    {u"あなたは先生ですか。", u"你是老師嗎？"},
    {u"私は学生ではありません。", u"我不是學生。"},
    {u"学校に行きませんでした。", u"沒去學校。"},
    {u"図書館で本を読みます。", u"在圖書館讀書。"},
};

std::u16string Joined(bool translated) {
  std::u16string text;
  for (const auto& [source, translation] : kSentences) text += translated ? translation : source;
  return text;
}

class TranslationProcessTest : public ::testing::Test {
 protected:
  // The greeting's translation comes from the example-sentence search, which
  // the server finds only once its program is registered.
  static void SetUpTestSuite() {
    ASSERT_EQ(RunServer(ServerOf("P21MultiTMASearch"), "-RegServer"), 0);
  }
  void SetUp() override {
    ComPtr<IDispatch> engine = RegisterAndCreateEngine();
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine.As(&engine_), S_OK);
  }
  void TearDown() override {
    engine_.reset();
    EXPECT_TRUE(ServerEnds(30s));
  }

  ComPtr<IBackgroundTranslation2> Start(IDispatch* source, IDispatch* sink, IDispatch* progress) {
    ComPtr<IDispatch> background;
    EXPECT_EQ(engine_->StartTranslation(source, sink, progress, nullptr, background.GetAddressOf()),
              S_OK);
    ComPtr<IBackgroundTranslation2> typed;
    if (background) {
      EXPECT_EQ(background.As(&typed), S_OK);
    }
    return typed;
  }

  ComPtr<ITranslationEngine3> engine_;
};

TEST_F(TranslationProcessTest, TranslateReturnsEverySentencesTranslation) {
  Bstr translated;
  ASSERT_EQ(engine_->Translate(Bstr(Joined(false)).Get(), translated.Receive()), S_OK);
  EXPECT_EQ(translated.view(), Joined(true));
  ASSERT_EQ(engine_->Translate(Bstr(u"").Get(), translated.Receive()), S_OK);
  EXPECT_EQ(translated.view(), u"");
}

TEST_F(TranslationProcessTest, StartTranslationCallsBackSentenceBySentence) {
  const std::u16string text = Joined(false);
  struct Case {
    float frequency;
    std::size_t notes;  // NoteBytesProcessed calls expected
  };
  const Case cases[] = {
      {-1.0f, 0},
      {0.0f, std::size(kSentences)},
      {0.0004f, std::size(kSentences)},  // 0.4 ms is no whole millisecond: every sentence
      {1e9f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    const auto source = ChunkSource::Split(text, 5);
    const auto sink = MakeComObject<FancyRecordingSink>();
    const auto progress = MakeComObject<RecordingProgress>(c.frequency);
    const auto background = Start(static_cast<ITranslationSource*>(source.Get()),
                                  static_cast<IFancyTranslationSink*>(sink.Get()),
                                  static_cast<ISimpleTranslationProgress*>(progress.Get()));
    ASSERT_TRUE(background);
    ASSERT_TRUE(progress->WaitDone());
    const auto written = sink->written();
    ASSERT_EQ(written.size(), std::size(kSentences));
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i].text, kSentences[i].second);
      EXPECT_EQ(written[i].consumed,
                static_cast<LONG>(std::u16string_view(kSentences[i].first).size()));
    }
    EXPECT_EQ(progress->notes().size(), c.notes);
    if (c.notes > 0) {
      EXPECT_EQ(progress->notes().back(), static_cast<INT>(text.size()));
    }
    ASSERT_FALSE(progress->events().empty());
    EXPECT_EQ(progress->events().back(), u"done 1");
    INT consumed = 0;
    EXPECT_EQ(background->get_Progress(&consumed), S_OK);
    EXPECT_EQ(consumed, static_cast<INT>(text.size()));
  }
}

TEST_F(TranslationProcessTest, MissingSinkIsAnErrorTheClientSees) {
  const auto source = ChunkSource::Split(u"文。", 8);
  ComPtr<IDispatch> background;
  EXPECT_EQ(engine_->StartTranslation(static_cast<ITranslationSource*>(source.Get()), nullptr,
                                      nullptr, nullptr, background.GetAddressOf()),
            E_INVALIDARG);
  EXPECT_FALSE(background);
}

TEST_F(TranslationProcessTest, TerminateStopsAfterTheCurrentSentenceAndTheServerWaitsForIt) {
  const auto source = MakeComObject<GatedSource>(u"私は学生です。");
  const auto sink = MakeComObject<PlainRecordingSink>();
  const auto progress = MakeComObject<RecordingProgress>();
  auto background = Start(static_cast<ITranslationSource*>(source.Get()),
                          static_cast<ITranslationSink*>(sink.Get()),
                          static_cast<ISimpleTranslationProgress*>(progress.Get()));
  ASSERT_TRUE(background);
  source->Allow(1);
  source->WaitForReads(2);  // the worker is inside its first sentence
  LONG running = 0;
  EXPECT_EQ(background->get_Running(&running), S_OK);
  EXPECT_EQ(running, 1);

  // The engine goes; the translation it started keeps the server.
  engine_.reset();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(ServerRunning());

  EXPECT_EQ(background->Terminate(), S_OK);
  source->Allow(1'000'000);  // the source never ends: only the stop ends the run
  ASSERT_TRUE(progress->WaitDone());
  EXPECT_EQ(sink->written().size(), 1u);
  EXPECT_EQ(progress->events().back(), u"done 1");
  EXPECT_TRUE(ServerRunning()) << "the finished translation is still held";
  background.reset();
}

// What a client hands over that the server does not use stops nothing: the
// part-of-speech arrays of ready-made sentences, whatever their shape, and
// under a markup style a start context whose strings cannot be read.
TEST_F(TranslationProcessTest, UnusableCompanionsOfTheTextAreIgnored) {
  const auto errors = MakeComObject<RecordingErrorSink>();
  ASSERT_EQ(engine_->put_ErrorInterface(static_cast<ITranslationError*>(errors.Get())), S_OK);
  std::vector<SentenceSource::Sentence> sentences;
  sentences.push_back({kSentences[0].first, VectorVariant(VT_I4, 1), VectorVariant(VT_I4, 2),
                       VectorVariant(VT_BSTR, 1)});
  sentences.push_back({kSentences[1].first, Variant(LONG{7}), Variant(), VectorVariant(VT_R8, 3)});
  const auto ready_made = MakeComObject<SentenceSource>(std::move(sentences));
  const auto sink = MakeComObject<PlainRecordingSink>();
  const auto progress = MakeComObject<RecordingProgress>();
  auto background = Start(static_cast<IPOSSettingTranslationSource*>(ready_made.Get()),
                          static_cast<ITranslationSink*>(sink.Get()),
                          static_cast<ISimpleTranslationProgress*>(progress.Get()));
  ASSERT_TRUE(background);
  ASSERT_TRUE(progress->WaitDone());
  EXPECT_EQ(sink->text(), std::u16string(kSentences[0].second) + kSentences[1].second);

  ComPtr<IDispatch> style;
  ASSERT_EQ(engine_->get_Preferences(style.GetAddressOf()), S_OK);
  ComPtr<ITranslationPreferences2> preferences;
  ASSERT_EQ(style.As(&preferences), S_OK);
  ASSERT_EQ(preferences->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()), S_OK);
  const auto source = ChunkSource::Split(u"<P>" + std::u16string(kSentences[0].first) + u"</P>", 4);
  const auto markup_sink = MakeComObject<PlainRecordingSink>();
  const auto markup_progress = MakeComObject<RecordingProgress>();
  const auto context = MakeComObject<UnreadableContext>(E_ACCESSDENIED);
  ComPtr<IDispatch> markup;
  ASSERT_EQ(engine_->StartTranslation(
                static_cast<ITranslationSource*>(source.Get()),
                static_cast<ITranslationSink*>(markup_sink.Get()),
                static_cast<ISimpleTranslationProgress*>(markup_progress.Get()),
                static_cast<IStringArrayTranslationContext*>(context.Get()), markup.GetAddressOf()),
            S_OK);
  ASSERT_TRUE(markup_progress->WaitDone());
  EXPECT_EQ(markup_sink->text(), u"<P>" + std::u16string(kSentences[0].second) + u"</P>");
  EXPECT_TRUE(errors->reports().empty());
}

// A fancy sink whose writes fail from the `fail_at`th on, keeping what it
// was written before.
class FailingFancySink final
    : public ComObject<FailingFancySink, DispatchImpl<IFancyTranslationSink>> {
 public:
  explicit FailingFancySink(std::size_t fail_at) : fail_at_(fail_at) {}
  HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                        VARIANT, VARIANT, LONG, BSTR text) override {
    std::lock_guard lock(mu_);
    if (++writes_ >= fail_at_) return E_FAIL;
    text_ += BstrView(text);
    return S_OK;
  }
  std::u16string text() {
    std::lock_guard lock(mu_);
    return text_;
  }

 private:
  const std::size_t fail_at_;
  std::mutex mu_;
  std::size_t writes_ = 0;
  std::u16string text_;
};

// The server sends a job's sink writes without waiting for each reply; a
// write the client's sink fails still fails the translation, which the
// client hears of through its error object, on the plain and the markup
// road alike; what was written before it arrived in order.
TEST_F(TranslationProcessTest, AFailedSinkWriteFailsTheTranslation) {
  const auto errors = MakeComObject<RecordingErrorSink>();
  ASSERT_EQ(engine_->put_ErrorInterface(static_cast<ITranslationError*>(errors.Get())), S_OK);
  for (const bool markup : {false, true}) {
    SCOPED_TRACE(markup ? "markup" : "plain");
    if (markup) {
      ComPtr<IDispatch> style;
      ASSERT_EQ(engine_->get_Preferences(style.GetAddressOf()), S_OK);
      ComPtr<ITranslationPreferences2> preferences;
      ASSERT_EQ(style.As(&preferences), S_OK);
      ASSERT_EQ(preferences->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()), S_OK);
    }
    const std::size_t before = errors->reports().size();
    const auto source = ChunkSource::Split(Joined(false), 5);
    const auto sink = MakeComObject<FailingFancySink>(3);
    const auto progress = MakeComObject<RecordingProgress>();
    const auto background = Start(static_cast<ITranslationSource*>(source.Get()),
                                  static_cast<IFancyTranslationSink*>(sink.Get()),
                                  static_cast<ISimpleTranslationProgress*>(progress.Get()));
    ASSERT_TRUE(background);
    ASSERT_TRUE(progress->WaitDone());
    EXPECT_GT(errors->reports().size(), before) << "the failed write went unreported";
    // Writes sent after the failed one before its reply came may be made;
    // the failed one never is.
    const std::u16string text = sink->text();
    EXPECT_TRUE(text.starts_with(std::u16string(kSentences[0].second) + kSentences[1].second))
        << ToUtf8(text);
    EXPECT_EQ(text.find(kSentences[2].second), std::u16string::npos) << ToUtf8(text);
  }
}

TEST_F(TranslationProcessTest, SeveralClientsTranslateAtOnce) {
  constexpr int kClients = 4;
  std::vector<std::u16string> results(kClients);
  std::vector<HRESULT> answers(kClients, E_FAIL);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      std::u16string text;
      for (int k = 0; k <= i; ++k) text += kSentences[(i + k) % std::size(kSentences)].first;
      Bstr translated;
      answers[i] = engine_->Translate(Bstr(text).Get(), translated.Receive());
      results[i] = std::u16string(translated.view());
    });
  }
  for (auto& client : clients) client.join();
  for (int i = 0; i < kClients; ++i) {
    std::u16string expected;
    for (int k = 0; k <= i; ++k) expected += kSentences[(i + k) % std::size(kSentences)].second;
    EXPECT_EQ(answers[i], S_OK);
    EXPECT_EQ(results[i], expected) << "client " << i;
  }
}

TEST_F(TranslationProcessTest, SentenceEndsOfAPlainText) {
  ComPtr<ISentenceEndFinder3> finder;
  ASSERT_EQ(engine_.As(&finder), S_OK);
  const std::u16string text = u"Hello world. This is";
  // At the end of the input nothing is written; over the bus an unwritten
  // result arrives as 0.
  const std::pair<UINT, UINT> cases[] = {{0, 12}, {12, 20}, {20, 0}};
  for (const auto& [start, end] : cases) {
    UINT found = 777;
    const auto source = ChunkSource::Split(text, 3);
    EXPECT_EQ(
        finder->FindNextEnd(static_cast<ITranslationSource*>(source.Get()), start, nullptr, &found),
        S_OK);
    EXPECT_EQ(found, end) << "from " << start;
  }
  Variant ends;
  const auto source = ChunkSource::Split(text, 3);
  ASSERT_EQ(finder->FindNextEndsTimed(static_cast<ITranslationSource*>(source.Get()), 0, nullptr,
                                      60'000, ends.get()),
            S_OK);
  ASSERT_EQ(ends.vt(), VT_ARRAY | VT_UI4);
  SafeArrayDataLock data(ends->parray);
  const auto values = data.Elements<UINT>();
  EXPECT_EQ(std::vector<UINT>(values.begin(), values.end()), (std::vector<UINT>{12, 20}));
}

}  // namespace
}  // namespace pellam
