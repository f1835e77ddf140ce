// The composite background translation with two in-process engines: the
// chain from the client's source through both engines to the client's sink,
// and the client's one Done however the run ends: a missing or failing
// engine, missing client objects, Terminate at any moment.
#include "composite/background_translation.h"

#include <gtest/gtest.h>

#include "common/testing/recording_error_sink.h"
#include "composite/tests/fake_engine.h"
#include "composite/tests/leg_preferences.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/gated_source.h"
#include "engine/testing/recording_client_objects.h"
#include "platform/com/co_runtime.h"

namespace pellam::composite {
namespace {

using chain::testing::ChunkSource;
using engine::testing::GatedSource;
using engine::testing::PlainRecordingSink;
using engine::testing::RecordingErrorSink;
using engine::testing::RecordingProgress;
using testing::FakeEngine;
using testing::LegPreferences;

IDispatch* Dispatch(auto* object) {
  return object ? static_cast<IDispatch*>(object->Identity()) : nullptr;
}

class BackgroundTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override { CoUninitialize(); }

  ComPtr<BackgroundTranslation> Make(FakeEngine* input, FakeEngine* output) {
    return MakeComObject<BackgroundTranslation>(ComPtr<IDispatch>(Dispatch(input)),
                                                ComPtr<IDispatch>(Dispatch(output)));
  }
  HRESULT Start(BackgroundTranslation* run, IDispatch* source) {
    return run->Start(Dispatch(preferences_.Get()), source, Dispatch(sink_.Get()),
                      Dispatch(progress_.Get()), Dispatch(errors_.Get()), nullptr);
  }
  // The HRESULTs of the code-13 reports, -1 for a report of another code.
  std::vector<HRESULT> Reported() {
    std::vector<HRESULT> out;
    for (const auto& report : errors_->reports()) {
      out.push_back(report.code == 13 ? report.arguments[0]->scode : -1);
    }
    return out;
  }

  ComPtr<LegPreferences> preferences_ = MakeComObject<LegPreferences>();
  ComPtr<PlainRecordingSink> sink_ = MakeComObject<PlainRecordingSink>();
  ComPtr<RecordingProgress> progress_ = MakeComObject<RecordingProgress>();
  ComPtr<RecordingErrorSink> errors_ = MakeComObject<RecordingErrorSink>();
};

TEST_F(BackgroundTranslationTest, ChainsTheInputEngineIntoTheOutputEngine) {
  auto input = MakeComObject<FakeEngine>(u"<in>");
  auto output = MakeComObject<FakeEngine>(u"<out>", u"Japanese", u"ChineseT");
  auto run = Make(input.Get(), output.Get());
  INT progress = 0;
  LONG running = 1;
  EXPECT_EQ(run->get_Progress(&progress), S_OK);
  EXPECT_EQ(progress, -1);
  EXPECT_EQ(run->get_Running(&running), S_OK);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(run->Terminate(), S_OK) << "before a start: nothing to stop";

  auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"abcd"});
  ASSERT_EQ(Start(run.Get(), Dispatch(source.Get())), S_OK);
  ASSERT_TRUE(progress_->WaitDone());
  run.reset();  // waits for the worker
  EXPECT_EQ(sink_->text(), u"<out><in>abcd");
  EXPECT_EQ(progress_->events(), std::vector<std::u16string>{u"done 1"});
  EXPECT_TRUE(errors_->reports().empty());
}

TEST_F(BackgroundTranslationTest, ASecondStartIsRefused) {
  auto input = MakeComObject<FakeEngine>(u"<in>");
  auto output = MakeComObject<FakeEngine>(u"<out>");
  auto run = Make(input.Get(), output.Get());
  auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"ab"});
  ASSERT_EQ(Start(run.Get(), Dispatch(source.Get())), S_OK);
  EXPECT_EQ(Start(run.Get(), Dispatch(source.Get())), E_UNEXPECTED);
  ASSERT_TRUE(progress_->WaitDone());
  INT progress = -1;
  EXPECT_EQ(run->get_Progress(&progress), S_OK);
  EXPECT_EQ(progress, 0);
  run.reset();
  EXPECT_EQ(progress_->done(), 1);
}

// A missing engine, or one that is not an engine, starts neither engine: the
// other one is not left running on its own.
TEST_F(BackgroundTranslationTest, AMissingEngineStartsNothingAndEndsWithOneDone) {
  enum class Missing { kInput, kOutput, kBoth };
  for (Missing missing : {Missing::kInput, Missing::kOutput, Missing::kBoth}) {
    SCOPED_TRACE(static_cast<int>(missing));
    errors_ = MakeComObject<RecordingErrorSink>();
    progress_ = MakeComObject<RecordingProgress>();
    auto input = MakeComObject<FakeEngine>(u"<in>");
    auto output = MakeComObject<FakeEngine>(u"<out>");
    auto run = Make(missing == Missing::kOutput ? nullptr : input.Get(),
                    missing == Missing::kInput ? nullptr : output.Get());
    if (missing == Missing::kBoth) {
      // Not an engine at all.
      run = MakeComObject<BackgroundTranslation>(ComPtr<IDispatch>(Dispatch(sink_.Get())),
                                                 ComPtr<IDispatch>(Dispatch(output.Get())));
    }
    auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"ab"});
    ASSERT_EQ(Start(run.Get(), Dispatch(source.Get())), S_OK);
    ASSERT_TRUE(progress_->WaitDone());
    run.reset();
    EXPECT_EQ(input->starts, 0);
    EXPECT_EQ(output->starts, 0);
    EXPECT_EQ(progress_->events(), std::vector<std::u16string>{u"done 1"});
    EXPECT_EQ(Reported(), std::vector<HRESULT>{E_NOINTERFACE});
  }
  EXPECT_EQ(sink_->text(), u"");
}

TEST_F(BackgroundTranslationTest, AFailingOutputStartEndsTheInputRunAtOnce) {
  auto input = MakeComObject<FakeEngine>(u"<in>");
  auto output = MakeComObject<FakeEngine>(u"<out>");
  output->start_result = E_ACCESSDENIED;
  auto run = Make(input.Get(), output.Get());
  // A source that never ends: only being told to stop ends the input run.
  auto source = MakeComObject<GatedSource>(u"x");
  source->Allow(1000000);
  ASSERT_EQ(Start(run.Get(), Dispatch(source.Get())), S_OK);
  ASSERT_TRUE(progress_->WaitDone());
  ASSERT_TRUE(input->last_run());
  input->last_run()->WaitFinished();
  EXPECT_GE(input->last_run()->terminates, 1);
  run.reset();
  EXPECT_EQ(progress_->events(), std::vector<std::u16string>{u"done 1"});
  EXPECT_EQ(Reported(), std::vector<HRESULT>{E_ACCESSDENIED});
}

TEST_F(BackgroundTranslationTest, MissingClientObjectsFailTheRunWithoutAReport) {
  auto input = MakeComObject<FakeEngine>(u"<in>");
  auto output = MakeComObject<FakeEngine>(u"<out>");
  auto run = Make(input.Get(), output.Get());
  ASSERT_EQ(Start(run.Get(), nullptr), S_OK);
  ASSERT_TRUE(progress_->WaitDone());
  run.reset();
  EXPECT_EQ(input->starts, 0);
  EXPECT_EQ(progress_->events(), std::vector<std::u16string>{u"done 1"});
  EXPECT_TRUE(errors_->reports().empty());
}

// Terminate at each point of the start: before the worker chains anything,
// while the input engine starts, and while the output engine starts (the
// worker then ends without waiting while the terminated output engine still
// sends its own Done). The client hears Done once each time.
TEST_F(BackgroundTranslationTest, TerminateAtAnyMomentGivesOneDone) {
  enum class When { kInputStart, kOutputStart };
  for (When when : {When::kInputStart, When::kOutputStart}) {
    SCOPED_TRACE(static_cast<int>(when));
    progress_ = MakeComObject<RecordingProgress>();
    auto input = MakeComObject<FakeEngine>(u"<in>");
    auto output = MakeComObject<FakeEngine>(u"<out>");
    auto run = Make(input.Get(), output.Get());
    BackgroundTranslation* raw = run.Get();
    (when == When::kInputStart ? input : output)->on_start = [raw] { raw->Terminate(); };
    auto source = MakeComObject<GatedSource>(u"x");
    source->Allow(1000000);
    ASSERT_EQ(Start(run.Get(), Dispatch(source.Get())), S_OK);
    ASSERT_TRUE(progress_->WaitDone());
    run.reset();
    EXPECT_EQ(output->starts, when == When::kOutputStart ? 1 : 0);
    if (auto output_run = output->last_run()) {
      output_run->WaitFinished();
      EXPECT_TRUE(output_run->done_sent()) << "the output engine's own Done went to the gate";
    }
    EXPECT_EQ(progress_->events(), std::vector<std::u16string>{u"done 1"});
    EXPECT_TRUE(errors_->reports().empty());
  }
}

// A client sink that takes no word information gets none made: the input
// engine writes plain text and the output engine writes to the client's
// sink itself; a sink that takes them gets the fix-up road.
TEST_F(BackgroundTranslationTest, WordInformationIsMadeOnlyForASinkThatTakesIt) {
  for (bool fancy : {false, true}) {
    SCOPED_TRACE(fancy);
    progress_ = MakeComObject<RecordingProgress>();
    auto input = MakeComObject<FakeEngine>(u"<in>");
    auto output = MakeComObject<FakeEngine>(u"<out>");
    auto run = Make(input.Get(), output.Get());
    auto fancy_sink = MakeComObject<engine::testing::FancyRecordingSink>();
    IDispatch* sink =
        fancy ? static_cast<IDispatch*>(static_cast<ITranslationSink*>(fancy_sink.Get()))
              : Dispatch(sink_.Get());
    auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"ab"});
    ASSERT_EQ(run->Start(Dispatch(preferences_.Get()), Dispatch(source.Get()), sink,
                         Dispatch(progress_.Get()), nullptr, nullptr),
              S_OK);
    ASSERT_TRUE(progress_->WaitDone());
    run.reset();
    EXPECT_EQ(input->last_sink_fancy, fancy);
    ComPtr<IUnknown> client;
    ASSERT_EQ(ComPtr<IDispatch>(sink).As(&client), S_OK);
    EXPECT_EQ(output->last_sink == client, !fancy) << "the client's own sink";
    EXPECT_EQ(fancy ? fancy_sink->text() : sink_->text(),
              fancy ? u"<plain><out><in>ab" : u"<out><in>ab");
    sink_ = MakeComObject<PlainRecordingSink>();
  }
}

}  // namespace
}  // namespace pellam::composite
