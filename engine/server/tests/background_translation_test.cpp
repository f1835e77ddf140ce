// The plain road inside one process: the sentence loop over the scripted
// translation library (which copies each sentence and fails on "!"), and the
// background translation object around it: its worker, progress, stopping,
// and releases from the worker's own callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "common/testing/recording_error_sink.h"
#include "engine/server/background_translation.h"
#include "engine/server/translation_workers.h"
#include "engine/server/simple_piggy_translate_helper_with_progress_and_normal_sink.h"
#include "engine/server/tests/engine_binding_fixture.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/gated_source.h"
#include "engine/testing/recording_client_objects.h"
#include "platform/com/com_guard.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

using namespace std::chrono_literals;
using chain::testing::ChunkSource;
using chain::testing::SentenceSource;
using testing::FancyRecordingSink;
using testing::GatedSource;
using testing::PlainRecordingSink;
using testing::RecordingErrorSink;
using testing::RecordingProgress;

// Runs the sentence loop against the scripted library, which is in place before a test's body
// begins. Translate works on the calling thread without a background worker, so a test can look at
// the sink as soon as it returns.
class PlainRoadTest : public EngineBindingTest {
 protected:
  void SetUp() override { UseProgramFolder(ProgramFolder("plain-road", FakeEngine("scripted"))); }

  // Every sentence of `source` through the loop into `sink`.
  static void Translate(IDispatch* source, IDispatch* sink, IDispatch* preferences,
                        IDispatch* progress = nullptr, IDispatch* errors = nullptr) {
    SimplePiggyTranslateHelperWithProgressAndNormalSink loop(source, sink, progress, preferences,
                                                             errors);
    // The body is empty because the loop object hands each sentence to the sink itself, through
    // DeliverSentence.
    while (loop.TranslateNextSentence()) {
    }
  }
};

// One entry per write, so a comparison shows where the sentences were split and not just the
// joined text.
std::vector<std::u16string> Texts(const testing::SinkRecord& sink) {
  std::vector<std::u16string> texts;
  for (const auto& sentence : sink.written()) texts.push_back(sentence.text);
  return texts;
}

TEST_F(PlainRoadTest, SentencesKeepTheirEdgesAndLoseTheirControlCharacters) {
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> written;
    const char16_t* email_prefixes = nullptr;  // the preference's value, null: missing
  };
  // In the e-mail cases the ">" turns into a space, so the text keeps its length: "> quoted." and
  // its blanked form both have nine units. The value "  -0x1" counts as 0, although its text is
  // not plainly "0".
  const Case cases[] = {
      {"two sentences straddling reads", u"Hello world. This is", {u"Hello world.", u" This is"}},
      {"leading spaces kept, the final line feed left to a sentence of its own",
       u"   Spaced out.\n",
       {u"   Spaced out.", u"\n"}},
      {"a line break inside becomes a space",
       u"One line\nand the next.",
       {u"One line and the next."}},
      {"a tab inside becomes a space", u"A\tB.", {u"A B."}},
      {"white space only is delivered as it is", u"\n\n  \n", {u"\n\n  ", u"\n"}},
      {"e-mail prefixes are blanked when the preference is missing", u"> quoted.", {u"  quoted."}},
      {"and when it is empty", u"> quoted.", {u"  quoted."}, u""},
      {"but not when it is 0", u"> quoted.", {u"> quoted."}, u"0"},
      {"nor when it reads as 0", u"> quoted.", {u"> quoted."}, u"  -0x1"},
      {"empty input writes nothing", u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto style = Style({});
    // Null leaves the key out of the style, so the preference is missing and not merely set to
    // some value.
    if (c.email_prefixes) style->values[u"HandleInputEMailPrefixes"] = c.email_prefixes;
    const auto sink = MakeComObject<PlainRecordingSink>();
    // Pieces of three units cut across words and sentence ends: "Hello world. This is" comes as
    // "Hel", "lo ", "wor" and so on, and the loop has to join them before it can find a sentence.
    Translate(ChunkSource::Split(c.text, 3).Get(), sink.Get(), style.Get());
    EXPECT_EQ(Texts(*sink), c.written);
  }
}

TEST_F(PlainRoadTest, AFancySinkGetsWordRecordsAndTheLengthAsRead) {
  const auto style = Style({u"u.zdujct", u"s.sdjct"});
  const auto sink = MakeComObject<FancyRecordingSink>();
  Translate(ChunkSource::Split(u"  abcd\n", 2).Get(),
            static_cast<IFancyTranslationSink*>(sink.Get()), style.Get());
  const auto written = sink->written();
  ASSERT_EQ(written.size(), 2u) << "WriteSentence only, never WriteCharacters as well";
  EXPECT_EQ(written[0].text, u"  abcd");
  // Counts source units with the edges: two spaces and four letters make 6. The line feed counted
  // below brings the sum to the 7 units of the input.
  EXPECT_EQ(written[0].consumed, 6);
  EXPECT_EQ(written[1].text, u"\n");
  EXPECT_EQ(written[1].consumed, 1);
  // White space alone is still written, but it has no words to record.
  EXPECT_TRUE(written[1].words.empty());
  // Units 0 and 2 of the core come from the style's dictionaries, shifted
  // past the two leading spaces; their dictionary ids are as the engine gave
  // them.
  ASSERT_EQ(written[0].words.size(), 2u);
  EXPECT_EQ(written[0].words[0].source_ranges(), (std::vector<TextRange>{{2, 1}}));
  EXPECT_EQ(written[0].words[1].source_ranges(), (std::vector<TextRange>{{4, 1}}));
}

// The part-of-speech arrays that come with a sentence are not used, so
// arrays of any shape are no reason to stop.
TEST_F(PlainRoadTest, ReadyMadeSentencesAreTakenAsTheyComeAndCountNothing) {
  std::vector<SentenceSource::Sentence> sentences;
  // Holds two full stops and yet must come out as one write: what a sentence source hands over is
  // not split again.
  sentences.push_back({u"First one. Still first.", {}, {}, {}});
  sentences.push_back({u"   Spaced out.\n", chain::testing::VectorVariant(VT_I4, 2),
                       chain::testing::VectorVariant(VT_I4, 3),
                       chain::testing::VectorVariant(VT_BSTR, 2)});  // lengths differ
  sentences.push_back({u" \t\n", Variant(LONG{3}), chain::testing::VectorVariant(VT_I2, 1),
                       Variant()});  // no arrays at all
  // The texts are copied out first, because the vector is moved into the source below.
  std::vector<std::u16string> texts;
  for (const auto& sentence : sentences) texts.push_back(sentence.text);
  const auto source = MakeComObject<SentenceSource>(std::move(sentences));
  const auto sink = MakeComObject<PlainRecordingSink>();
  // A frequency of 0 gives an interval of 0 ms, so a note follows each sentence and shows the
  // count at that point.
  const auto progress = MakeComObject<RecordingProgress>(0.0f);
  const auto style = Style({});
  SimplePiggyTranslateHelperWithProgressAndNormalSink loop(source.Get(), sink.Get(), progress.Get(),
                                                           style.Get(), nullptr);
  while (loop.TranslateNextSentence()) {
  }
  EXPECT_EQ(Texts(*sink), texts) << "edges kept exactly, white space alone delivered unchanged";
  // The count covers characters taken by the sentence rule, which ready-made sentences do not pass
  // through. The three notes below therefore all carry 0.
  EXPECT_EQ(loop.GetCharactersConsumed(), 0u);
  EXPECT_EQ(progress->notes(), (std::vector<INT>{0, 0, 0}));
}

TEST_F(PlainRoadTest, AFailingSentencePassesThroughAndIsReportedOnce) {
  const auto style = Style({});
  const auto sink = MakeComObject<PlainRecordingSink>();
  const auto errors = MakeComObject<RecordingErrorSink>();
  Translate(ChunkSource::Split(u"Bad! Fine. Worse!", 4).Get(), sink.Get(), style.Get(), nullptr,
            errors.Get());
  // "Bad!" and "Worse!" both fail in the scripted library, and each is written in its source
  // wording. Two failures still give a single report, as the next check shows.
  EXPECT_EQ(sink->text(), u"Bad! Fine. Worse!");
  ASSERT_EQ(errors->reports().size(), 1u);
  EXPECT_EQ(errors->reports()[0].code, 23);
}

TEST_F(PlainRoadTest, SinksAndSourcesThatCannotServeRaiseTheirHresults) {
  const auto style = Style({});
  const auto source = ChunkSource::Split(u"Text.", 8);
  // A try block and not EXPECT_THROW, because the HRESULT inside the exception is checked as well
  // as its type.
  try {
    SimplePiggyTranslateHelperWithProgressAndNormalSink loop(source.Get(), nullptr, nullptr,
                                                             style.Get(), nullptr);
    FAIL() << "a loop without a sink was made";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_INVALIDARG);
  }
  // An object that is no sink is found out at the first sentence.
  const auto not_a_sink = MakeComObject<RecordingProgress>();
  // The constructor accepts this object because it refuses nothing but null; the query for the
  // sink interfaces is made in DeliverSentence.
  SimplePiggyTranslateHelperWithProgressAndNormalSink loop(source.Get(), not_a_sink.Get(), nullptr,
                                                           style.Get(), nullptr);
  try {
    loop.TranslateNextSentence();
    FAIL() << "a sentence was delivered to no sink";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_NOINTERFACE);
  }
  // A source whose read fails ends the loop with its HRESULT.
  const auto failing = MakeComObject<ChunkSource>(std::vector<std::u16string>{}, E_ACCESSDENIED);
  const auto sink = MakeComObject<PlainRecordingSink>();
  SimplePiggyTranslateHelperWithProgressAndNormalSink reading(failing.Get(), sink.Get(), nullptr,
                                                              style.Get(), nullptr);
  // The source has no chunks, so its first read already gives the error: the exception comes from
  // reading, before the sink is reached.
  EXPECT_ANY_THROW(reading.TranslateNextSentence());
}

TEST(ProgressIntervalTest, FrequenciesInSecondsBecomeWholeMilliseconds) {
  using Helper = SimplePiggyTranslateHelperWithProgress;
  // Fractions are cut, not rounded: 0.0015 s is 1.5 ms and gives 1 ms. A small negative such as
  // -0.001 takes the default and is not cut to 0. 1e30 s and infinity both end at the cap of 1e15
  // ms, as the minimum is taken before the cast to an integer.
  const std::pair<float, std::chrono::milliseconds> cases[] = {
      {-1.0f, Helper::kDefaultInterval},
      {-0.001f, Helper::kDefaultInterval},
      {std::numeric_limits<float>::quiet_NaN(), Helper::kDefaultInterval},
      {0.0f, 0ms},
      {0.0015f, 1ms},
      {2.5f, 2500ms},
      {1e30f, std::chrono::milliseconds(1'000'000'000'000'000)},
      {std::numeric_limits<float>::infinity(), std::chrono::milliseconds(1'000'000'000'000'000)},
  };
  for (const auto& [seconds, interval] : cases) {
    EXPECT_EQ(Helper::IntervalFor(seconds), interval) << seconds;
  }
}

TEST_F(PlainRoadTest, ProgressNotesFollowTheFrequency) {
  const std::u16string text = u"One. Two. Three.";
  struct Case {
    float frequency;
    std::vector<INT> notes;
  };
  // The notes are running totals: "One." ends at 4, " Two." at 9 and " Three." at 16. With 3600
  // the first note would be due after an hour, so the run ends without one.
  const Case cases[] = {
      {0.0f, {4, 9, 16}},  // every sentence, with the characters taken so far
      {-1.0f, {}},         // one interval (about 4.66 hours) after the start
      {3600.0f, {}},
  };
  for (const Case& c : cases) {
    const auto style = Style({});
    const auto sink = MakeComObject<PlainRecordingSink>();
    const auto progress = MakeComObject<RecordingProgress>(c.frequency);
    Translate(ChunkSource::Split(text, 5).Get(), sink.Get(), style.Get(), progress.Get());
    EXPECT_EQ(progress->notes(), c.notes) << c.frequency;
  }
}

// --- The background translation object ---------------------------------------

class BackgroundTranslationTest : public PlainRoadTest {
 protected:
  void SetUp() override {
    PlainRoadTest::SetUp();
    // S_FALSE, given when the thread has already joined COM, passes as well; like S_OK it must be
    // matched by the CoUninitialize in TearDown.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  }
  void TearDown() override {
    // COM is left before the base fixture is torn down, the reverse of the order in SetUp.
    CoUninitialize();
    PlainRoadTest::TearDown();
  }
};

TEST_F(BackgroundTranslationTest, BeforeStartNothingRunsAndTerminateIsHarmless) {
  const auto background = MakeComObject<BackgroundTranslation>();
  INT progress = 0;
  LONG running = -1;
  ComPtr<IDispatch> context;
  // Called first, so the values read below are also those of an object that was told to stop
  // before it had a job.
  EXPECT_EQ(background->Terminate(), S_OK);
  EXPECT_EQ(background->get_Progress(&progress), S_OK);
  // -1 means that no job was started. The test of refused starts relies on the same value.
  EXPECT_EQ(progress, -1);
  EXPECT_EQ(background->get_Running(&running), S_OK);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(background->get_TranslationContextResult(context.GetAddressOf()), S_OK);
  EXPECT_FALSE(context);
}

TEST_F(BackgroundTranslationTest, TranslatesOnItsWorkerAndCallsDoneLast) {
  const std::u16string text = u"First sentence. Second one.\nThird!";
  const auto style = Style({});
  const auto sink = MakeComObject<PlainRecordingSink>();
  // With a note after each sentence the event list holds more than Done, so its last entry says
  // something about the order.
  const auto progress = MakeComObject<RecordingProgress>(0.0f);
  const auto errors = MakeComObject<RecordingErrorSink>();
  const auto background = MakeComObject<BackgroundTranslation>();
  ASSERT_EQ(background->Start(style.Get(), ChunkSource::Split(text, 7).Get(), sink.Get(),
                              progress.Get(), errors.Get(), nullptr),
            S_OK);
  // Start returns while the worker may still be translating; the checks below need this wait
  // before they read what the sink and the progress object recorded.
  ASSERT_TRUE(progress->WaitDone());
  EXPECT_EQ(sink->text(), text);
  const auto events = progress->events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), u"done 1");
  EXPECT_EQ(progress->done(), 1);
  EXPECT_EQ(errors->reports().size(), 1u) << "the failing third sentence";
  INT consumed = 0;
  EXPECT_EQ(background->get_Progress(&consumed), S_OK);
  // The count takes in the whole text, with the line feed and the sentence that failed.
  EXPECT_EQ(consumed, static_cast<INT>(text.size()));
  LONG running = 1;
  // Done is called from within the job, so the worker may still be on its way out when WaitDone
  // returns. Running is therefore polled, up to 500 times with 10 ms between, about five seconds
  // in all.
  for (int i = 0; i < 500 && running; ++i) {
    ASSERT_EQ(background->get_Running(&running), S_OK);
    if (running) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(running, 0);
}

TEST_F(BackgroundTranslationTest, AJobAsksTheClientsStyleForEachPreferenceOnce) {
  // Five sentences, so that a preference asked for anew with each one would show more than a
  // single read.
  const std::u16string text = u"One. Two. Three. Four. Five.";
  const auto style = Style({u"file:///System.sdjct"});
  const auto sink = MakeComObject<PlainRecordingSink>();
  const auto progress = MakeComObject<RecordingProgress>(0.0f);
  const auto background = MakeComObject<BackgroundTranslation>();
  ASSERT_EQ(background->Start(style.Get(), ChunkSource::Split(text, 7).Get(), sink.Get(),
                              progress.Get(), nullptr, nullptr),
            S_OK);
  ASSERT_TRUE(progress->WaitDone());
  EXPECT_EQ(sink->text(), text);
  // Without this check the loop below would pass on an empty record and prove nothing.
  ASSERT_FALSE(style->reads.empty());
  for (const auto& [name, reads] : style->reads) {
    EXPECT_EQ(reads, 1) << ToUtf8(name);
  }
}

TEST_F(BackgroundTranslationTest, StartRefusesMissingObjectsAndASecondStart) {
  const auto style = Style({});
  const auto source = ChunkSource::Split(u"Text.", 8);
  const auto sink = MakeComObject<PlainRecordingSink>();
  const auto progress = MakeComObject<RecordingProgress>();
  struct Case {
    const char* name;
    IDispatch* preferences;
    IDispatch* source;
    IDispatch* sink;
  };
  // Each row drops one object and keeps the other two valid, so the refusal can come only from the
  // missing one.
  const Case cases[] = {
      {"no style", nullptr, source.Get(), sink.Get()},
      {"no source", style.Get(), nullptr, sink.Get()},
      {"no sink", style.Get(), source.Get(), nullptr},
  };
  for (const Case& c : cases) {
    const auto background = MakeComObject<BackgroundTranslation>();
    EXPECT_EQ(background->Start(c.preferences, c.source, c.sink, progress.Get(), nullptr, nullptr),
              E_INVALIDARG)
        << c.name;
    INT consumed = 0;
    EXPECT_EQ(background->get_Progress(&consumed), S_OK);
    EXPECT_EQ(consumed, -1) << "no job is kept";
  }
  EXPECT_EQ(progress->done(), 0) << "nothing ran, so nothing is done";

  const auto background = MakeComObject<BackgroundTranslation>();
  // Uses the same source and sink as the refused starts. That the text arrives whole below also
  // shows that those starts took nothing from the source.
  ASSERT_EQ(
      background->Start(style.Get(), source.Get(), sink.Get(), progress.Get(), nullptr, nullptr),
      S_OK);
  EXPECT_EQ(
      background->Start(style.Get(), source.Get(), sink.Get(), progress.Get(), nullptr, nullptr),
      E_UNEXPECTED);
  ASSERT_TRUE(progress->WaitDone());
  // One copy of the text: the refused second start did not run the job again.
  EXPECT_EQ(sink->text(), u"Text.");
}

TEST_F(BackgroundTranslationTest, AFailingSourceIsReportedWithItsHresultThenDone) {
  const auto style = Style({});
  // The first read gives "Read. " and the one after it fails, so the job breaks off midway and not
  // at its start.
  const auto source =
      MakeComObject<ChunkSource>(std::vector<std::u16string>{u"Read. "}, E_ACCESSDENIED);
  const auto sink = MakeComObject<PlainRecordingSink>();
  const auto progress = MakeComObject<RecordingProgress>();
  const auto errors = MakeComObject<RecordingErrorSink>();
  const auto background = MakeComObject<BackgroundTranslation>();
  ASSERT_EQ(background->Start(style.Get(), source.Get(), sink.Get(), progress.Get(), errors.Get(),
                              nullptr),
            S_OK);
  ASSERT_TRUE(progress->WaitDone());
  ASSERT_EQ(errors->reports().size(), 1u);
  EXPECT_EQ(errors->reports()[0].severity, 3);
  EXPECT_EQ(errors->reports()[0].code, 13);
  // Asserted before scode is read, because that union member holds the value only under VT_ERROR.
  ASSERT_EQ(errors->reports()[0].arguments[0]->vt, VT_ERROR);
  EXPECT_EQ(errors->reports()[0].arguments[0]->scode, E_ACCESSDENIED);
  // A failed run ends with Done too, so a client that waits for it is not left waiting.
  EXPECT_EQ(progress->events().back(), u"done 1");
}

TEST_F(BackgroundTranslationTest, AClientWhoseCallTimedOutIsCalledNoMore) {
  // Another call would hold the worker for another time limit: the job
  // neither reports the failure nor calls Done, and lets go at once.
  const auto style = Style({});
  // With no chunks, the first read itself returns the timeout.
  const auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{}, RPC_E_TIMEOUT);
  const auto sink = MakeComObject<PlainRecordingSink>();
  const auto progress = MakeComObject<RecordingProgress>();
  const auto errors = MakeComObject<RecordingErrorSink>();
  auto background = MakeComObject<BackgroundTranslation>();
  ASSERT_EQ(background->Start(style.Get(), source.Get(), sink.Get(), progress.Get(), errors.Get(),
                              nullptr),
            S_OK);
  // Done is not expected here, so WaitDone cannot tell when the job is over. The blocking release
  // takes its place and makes the checks below valid.
  background.reset();  // returns once the job has ended
  // A single read: the source is not tried again after the timeout.
  EXPECT_EQ(source->reads, 1);
  EXPECT_TRUE(errors->reports().empty());
  EXPECT_EQ(progress->done(), 0);
  EXPECT_TRUE(progress->events().empty());
}

TEST_F(BackgroundTranslationTest, TerminateAndReleaseStopAfterTheCurrentSentence) {
  for (bool by_release : {false, true}) {
    SCOPED_TRACE(by_release ? "release" : "terminate");
    const auto style = Style({});
    const auto source = MakeComObject<GatedSource>(u"Again and again. ");
    const auto sink = MakeComObject<PlainRecordingSink>();
    const auto progress = MakeComObject<RecordingProgress>();
    auto background = MakeComObject<BackgroundTranslation>();
    ASSERT_EQ(
        background->Start(style.Get(), source.Get(), sink.Get(), progress.Get(), nullptr, nullptr),
        S_OK);
    // One permitted read lets one sentence through. The worker then blocks in its second read, so
    // the stop arrives at a known point.
    source->Allow(1);
    source->WaitForReads(2);  // the first sentence is in hand; the worker waits for more text
    if (by_release) {
      // The release blocks until the job has ended, so it runs on a thread of its own while this
      // one opens the source. On this thread it would wait for a worker that is itself waiting for
      // text.
      std::thread releaser([&] { background.reset(); });
      // The release may begin after any number of further reads: the source
      // must not hold the worker before the release's stop reaches it.
      source->Open();
      releaser.join();
      EXPECT_EQ(progress->done(), 1) << "the release returned only after Done";
    } else {
      // Terminate returns while the worker is still held in its read; it asks for the stop and
      // does not wait for the end.
      EXPECT_EQ(background->Terminate(), S_OK);
      // Further reads are allowed only after Terminate, so the worker comes back from its read
      // with the stop already set. In the other order it could translate more sentences first.
      source->Allow(1000);
      ASSERT_TRUE(progress->WaitDone());
    }
    // The source never ends: that the run ended at all shows the stop. After
    // Terminate, which came before more text, it ends with the first sentence.
    EXPECT_GE(sink->written().size(), 1u);
    if (!by_release) {
      EXPECT_EQ(sink->written().size(), 1u);
    }
  }
}

TEST_F(BackgroundTranslationTest, TranslationsBeyondTheWorkersWaitTheirTurn) {
  // Four jobs more than there are workers, so some have to queue whatever the limit is.
  constexpr std::size_t kCount = kMaxBackgroundWorkers + 4;
  const auto style = Style({});
  std::vector<ComPtr<GatedSource>> sources;
  std::vector<ComPtr<RecordingProgress>> progresses;
  // Keeps each translation alive to the end of the test: letting one go in the loop would stop its
  // job and wait for it, while its source still holds the worker.
  std::vector<ComPtr<BackgroundTranslation>> translations;
  for (std::size_t i = 0; i < kCount; ++i) {
    sources.push_back(MakeComObject<GatedSource>(u"Wait. "));
    progresses.push_back(MakeComObject<RecordingProgress>());
    translations.push_back(MakeComObject<BackgroundTranslation>());
    // The sink is a temporary that this test lets go once Start returns, so the job has to hold a
    // reference of its own.
    ASSERT_EQ(translations.back()->Start(style.Get(), sources.back().Get(),
                                         MakeComObject<PlainRecordingSink>().Get(),
                                         progresses.back().Get(), nullptr, nullptr),
              S_OK);
  }
  // A first read from each of these sources proves that the workers are all taken before the
  // queued jobs are checked. It relies on jobs being begun in the order in which they were
  // started.
  for (std::size_t i = 0; i < kMaxBackgroundWorkers; ++i)
    sources[i]->WaitForReads(1);
  // Every worker is held by a source: the rest have not begun.
  for (std::size_t i = kMaxBackgroundWorkers; i < kCount; ++i)
    EXPECT_EQ(sources[i]->reads(), 0) << i;
  for (std::size_t i = 0; i < kCount; ++i) {
    // Stopped before its source is opened, so that a worker set free ends its job instead of
    // reading up to 1000 more times.
    EXPECT_EQ(translations[i]->Terminate(), S_OK);
    sources[i]->Allow(1000);
  }
  // Each job has to reach Done, including those stopped while they still waited for a worker.
  for (const auto& progress : progresses) EXPECT_TRUE(progress->WaitDone());
}

TEST_F(BackgroundTranslationTest, ReleasingInsideDoneDoesNotWaitForItself) {
  const auto style = Style({});
  const auto sink = MakeComObject<PlainRecordingSink>();
  const auto progress = MakeComObject<RecordingProgress>();
  auto background = MakeComObject<BackgroundTranslation>();
  // A raw pointer, because a ComPtr captured by on_done would hold a second reference, and the
  // release inside Done would not be the last. `background` is later detached without a release,
  // so the call in Done gives up the one reference it held.
  IBackgroundTranslation2* raw = background.Get();
  // Runs inside the job's own Done call. A release from another thread waits for the job to end;
  // here that would be the worker waiting for itself, and it would never return.
  progress->on_done = [raw] { raw->Release(); };
  ASSERT_EQ(background->Start(style.Get(), ChunkSource::Split(u"Short.", 8).Get(), sink.Get(),
                              progress.Get(), nullptr, nullptr),
            S_OK);
  (void)background.Detach();  // the client's last reference goes inside Done
  ASSERT_TRUE(progress->WaitDone());
  // The sentence was written before Done, so it is there although the object has been let go.
  EXPECT_EQ(sink->text(), u"Short.");
}

}  // namespace
}  // namespace pellam::engine
