// The job queue and the job run in this process, against the registered
// engine servers, with a window that records what the run asks of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "batch/documents/headless_engine_owner.h"
#include "batch/documents/job_queue.h"
#include "common/style/preferences_accessor.h"
#include "common/testing/fake_background_translation.h"
#include "framework/engines/engine_config.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/storage/storage.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
constexpr char kJct[] = "Japanese to ChineseT";
// Two lines, 86 bytes in UTF-8; 3000 copies make 258,000 bytes, enough for the run to poll the
// window while it translates.
constexpr char kJapanese[] = "私は学生です。今日は天気がいいです。\n日本語を勉強します。\n";

// Records item states and progress; asks for a stop when `stop_when` says so.
class RecordingWindow final : public RunWindow {
 public:
  // Given for every item alike, as GetItemSettings ignores the index.
  ItemSettings settings{kJct, "", OutputFormatChoice::kSameFormat};
  // States by item, in the order they were reported. An item that was not started has no entry,
  // and looking it up with [] would make one.
  std::map<int, std::vector<ItemState>> states;
  // Called at each stop poll, so it doubles as a hook into the middle of a run: tests add a job or
  // sample progress there and return false to let it go on.
  std::function<bool(RecordingWindow&)> stop_when = [](RecordingWindow&) { return false; };
  int stop_clears = 0;
  // The item last marked as translating. It is not reset when that item ends, and is -1 until one
  // starts.
  int running_item = -1;

  ItemSettings GetItemSettings(int) override { return settings; }
  void MarkItem(int item, ItemState state) override {
    states[item].push_back(state);
    if (state == ItemState::kTranslating) running_item = item;
  }
  void ReportProgress(long long, long long) override {}
  bool IsStopRequested() override { return stop_when(*this); }
  bool IsQuitRequested() override { return false; }
  void ClearStopRequest() override { ++stop_clears; }
  ErrorLog& error_log() override { return log_; }

 private:
  ErrorLog log_;
};

// An engine in this process: Translate answers "[" text "]" or, when it is
// made to fail, reports an error and fails as an engine does; a request
// started runs through a fake background translation (the text
// upper-cased, the reports it is given sent). Counts what it is asked.
class FakeEngine final : public ComObject<FakeEngine, DispatchImpl<ITranslationEngine3>> {
 public:
  // Decides the outcome of Translate alone. StartTranslation does not look at it, so a test can
  // fail the direct call and still have the request succeed.
  HRESULT translate_result = S_OK;
  std::vector<std::pair<LONG, std::u16string>> reports;  // sent by either road
  int error_interfaces = 0;
  int translations = 0;
  int started = 0;

  HRESULT get_TranslationEngineSpecification(IDispatch**) override { return E_NOTIMPL; }
  HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_Preferences(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_Preferences(IDispatch*) override { return S_OK; }
  HRESULT get_ErrorInterface(IDispatch**) override { return E_NOTIMPL; }
  // Keeps the sink for both roads: Translate logs to it directly, StartTranslation hands it to the
  // background run. The count shows how often the queue sets it.
  HRESULT put_ErrorInterface(IDispatch* errors) override {
    ++error_interfaces;
    errors_ = errors;
    return S_OK;
  }
  HRESULT GetDefaultPreferences(IDispatch**) override { return E_NOTIMPL; }
  HRESULT Translate(BSTR text, BSTR* translated) override {
    ++translations;
    ComPtr<ITranslationError> errors;
    if (errors_) errors_.As(&errors);
    // The reports go out before the result is looked at, so a call that fails has already
    // reported. Without a sink they are dropped.
    for (const auto& [severity, summary] : reports)
      if (errors) errors->LogError(severity, 23, {}, {}, {}, {}, Bstr(summary).Get());
    if (FAILED(translate_result)) return translate_result;
    return AnswerBstr(u"[" + std::u16string(BstrView(text)) + u"]", translated);
  }
  HRESULT TranslateOneSentence(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress, IDispatch*,
                           IDispatch** background) override {
    ++started;
    // The engine holds its own reference to each run, so the run outlives the caller's release.
    runs_.push_back(MakeComObject<engine::testing::FakeBackgroundTranslation>());
    runs_.back()->reports = reports;
    const HRESULT hr = runs_.back()->Start(nullptr, source, sink, progress, errors_.Get(), nullptr);
    if (FAILED(hr)) return hr;
    *background = static_cast<IBackgroundTranslation2*>(runs_.back().Get());
    // The caller receives a reference of its own to release; without this one, its release would
    // use up the reference held in runs_.
    runs_.back()->AddRef();
    return S_OK;
  }

 private:
  // A counted reference, so the engine can still report after a run has ended, as the last test
  // has it do.
  ComPtr<IDispatch> errors_;
  std::vector<ComPtr<engine::testing::FakeBackgroundTranslation>> runs_;
};

// Gives each test its own folder, a recording window and an engine owner. Tests use the registered
// engine servers unless they put a FakeEngine in with SetEngineObjects.
class JobQueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The run's thread is a single-threaded apartment, as the program's is.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    RegisterEngineInterfaces();
    RegisterStorageIdl();
    for (const char* program : {"P21TranslationEngineLocator", "P21FilterLanguages",
                                "P21JCtTranslationEngine", "P21MultiTMASearch"}) {
      // Each program registers itself and exits, and std::system waits for it, so the servers are
      // known before the first test asks for one.
      const std::string command = std::string(PELLAM_BIN_DIR) + "/" + program + " -RegServer";
      ASSERT_EQ(std::system(command.c_str()), 0) << program;
    }
  }

  void SetUp() override {
    // TMPDIR has to be set, since a null pointer cannot make a path. The test's name as folder
    // keeps one test's files out of another's count.
    root_ = fs::path(std::getenv("TMPDIR")) /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(root_ / "out");
  }

  fs::path Write(const std::string& name, std::string_view bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
    return root_ / name;
  }
  // The output takes the source's file name under "out". The source need not exist: some tests add
  // a missing file to see its job fail during the run.
  void Add(JobQueue& queue, int item, const fs::path& source, bool folder_mode = false) {
    queue.AddFileJob(item, source, root_ / "out" / source.filename(), "", folder_mode);
  }
  std::size_t Outputs() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(root_ / "out"), {}));
  }

  fs::path root_;
  RecordingWindow window_;
  // An alert during a run fails the test, as no one is there to answer it.
  HeadlessEngineOwner engines_{[](const framework::AlertRequest&) { ADD_FAILURE() << "an alert"; }};
};

using States = std::vector<ItemState>;
constexpr ItemState kTranslating = ItemState::kTranslating;

TEST_F(JobQueueTest, AStopCancelsTheRunningJobAndDropsTheRest) {
  JobQueue queue(window_, engines_, {});
  const fs::path text = Write("a.txt", kJapanese);
  // The stop is looked at while a request runs: the second file takes many.
  std::string long_text;
  for (int i = 0; i < 3000; ++i) long_text += kJapanese;
  Add(queue, 0, text);
  Add(queue, 1, Write("long.txt", long_text));
  Add(queue, 2, text);
  // True only once the second item has started, so the first one finishes and the third is still
  // waiting when the stop comes.
  window_.stop_when = [](RecordingWindow& window) { return window.running_item == 1; };
  EXPECT_EQ(queue.Run(), JobQueue::Result::kStop);
  EXPECT_EQ(window_.states[0], (States{kTranslating, ItemState::kTranslated}));
  EXPECT_EQ(window_.states[1], (States{kTranslating, ItemState::kCanceled}));
  // A dropped job gets no mark at all, not even kCanceled. The check uses count because states[2]
  // would create the entry.
  EXPECT_EQ(window_.states.count(2), 0U);
  // The queue takes the request back once it has obeyed it; left standing, it would stop the next
  // run too.
  EXPECT_EQ(window_.stop_clears, 1);
  EXPECT_FALSE(queue.IsBusy());
  EXPECT_EQ(queue.Count(), 0U);
}

TEST_F(JobQueueTest, AnIdleQueueEmptiesTheLogAndJobsAddedWhileRunningRunToo) {
  JobQueue queue(window_, engines_, {});
  window_.error_log().AddLine(u"an old line");
  // Long enough that the window is asked while the request runs (a short
  // text is one call, during which the window is not asked).
  std::string long_text;
  for (int i = 0; i < 3000; ++i) long_text += kJapanese;
  const fs::path text = Write("a.txt", long_text);
  // The log is emptied here, when a job joins an idle queue, and not when Run starts. That is why
  // the line added below survives into the run.
  Add(queue, 0, text);
  EXPECT_TRUE(window_.error_log().lines().empty());
  window_.error_log().AddLine(u"a line of this run");
  bool added = false;
  window_.stop_when = [&](RecordingWindow&) {
    // The hook is called at many polls, and the job must be added at the first one only.
    if (!added) {
      added = true;
      EXPECT_EQ(queue.Count(), 1U);  // the running job
      // Run must pick this job up before it returns. A missing source makes it fail without a long
      // translation.
      Add(queue, 1, root_ / "missing.txt");
    }
    return false;
  };
  EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
  ASSERT_TRUE(added);
  EXPECT_EQ(window_.states[0].back(), ItemState::kTranslated);
  EXPECT_EQ(window_.states[1].back(), ItemState::kFailed);
  // The line added before the run and two more from the run. Had the Add during the run emptied
  // the log as an Add to an idle queue does, the first line would be gone.
  ASSERT_EQ(window_.error_log().lines().size(), 3U);
  EXPECT_EQ(window_.error_log().lines()[0], u"a line of this run");
  // The failed job leaves no file behind in the output folder.
  EXPECT_EQ(Outputs(), 1U);
}

TEST_F(JobQueueTest, IgnoredFilesAreLoggedUnlessAFolderIsTranslated) {
  // The content is no real archive; the extension alone decides that the file is ignored.
  const fs::path archive = Write("a.zip", "PK");
  {
    // The first list holds the extensions to ignore, written without the dot. The block ends this
    // queue before another one uses the same window.
    JobQueue queue(window_, engines_, {{"zip"}, {}, {}});
    Add(queue, 0, archive);
    EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
    // An ignored file counts as done, not as failed, so it ends in kTranslated although nothing
    // was translated.
    EXPECT_EQ(window_.states[0].back(), ItemState::kTranslated);
    EXPECT_EQ(window_.error_log().lines(),
              (std::vector<std::u16string>{u"File '" + archive.u16string() + u"' was ignored",
                                           u"    (file extension on 'file to ignore' list)"}));
  }
  window_.error_log().Clear();
  JobQueue queue(window_, engines_, {{"zip"}, {}, {}});
  Add(queue, 1, archive, true);  // copied into the output folder
  EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
  EXPECT_EQ(window_.states[1].back(), ItemState::kTranslated);
  EXPECT_TRUE(window_.error_log().lines().empty());
}

TEST_F(JobQueueTest, AnHtmlJobLeavesTheStyleAsItWas) {
  engines_.SetCurrentLanguagePair(kJct);
  PreferencesAccessor style(engines_.GetCurrentPreferences().Get());
  const std::u16string before = style.GetPreference(u"HTML");
  // If the switch stood at "1" from the start, a job that left it set would go unnoticed by the
  // last check.
  ASSERT_NE(before, u"1");
  JobQueue queue(window_, engines_, {{}, {"html"}, {}});
  Add(queue, 0, Write("a.html", "<P>私は学生です。</P>\n"));
  // The failing job comes last, so the final check sees its own clean-up and no later job can hide
  // a switch left on.
  Add(queue, 1, root_ / "missing.html");  // fails after the switch was set
  EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
  EXPECT_EQ(window_.states[0].back(), ItemState::kTranslated);
  EXPECT_EQ(window_.states[1].back(), ItemState::kFailed);
  // The preferences are fetched anew, so the check sees what is current after the run.
  EXPECT_EQ(PreferencesAccessor(engines_.GetCurrentPreferences().Get()).GetPreference(u"HTML"),
            before);
}

TEST_F(JobQueueTest, TheRunningJobsSourceAndProgressAreKnownWhileItRuns) {
  JobQueue queue(window_, engines_, {});
  std::string long_text;
  for (int i = 0; i < 2000; ++i) long_text += kJapanese;
  const fs::path source = Write("long.txt", long_text);
  Add(queue, 0, source);
  std::vector<fs::path> names;
  std::vector<long long> progress;
  // Each poll takes one sample of both values, so the two lists grow together while the job runs.
  window_.stop_when = [&](RecordingWindow&) {
    names.push_back(queue.GetRunningSourceName());
    progress.push_back(queue.GetRunningProgress());
    return false;
  };
  EXPECT_EQ(queue.GetRunningSourceName(), fs::path());
  EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
  // With no samples the loop below would pass without checking anything, and progress.back() would
  // have no element to read.
  ASSERT_FALSE(names.empty());
  for (const fs::path& name : names) EXPECT_EQ(name, source);
  // Progress may stand still between two polls but must not go back.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GT(progress.back(), 0);
  // The bound is the source's size in bytes: 2000 copies of 86, or 172,000.
  EXPECT_LE(progress.back(), static_cast<long long>(long_text.size()));
  // Between runs: nothing runs.
  EXPECT_EQ(queue.GetRunningSourceName(), fs::path());
  EXPECT_EQ(queue.GetRunningProgress(), 0);
}

TEST_F(JobQueueTest, DroppedTextIsTranslatedIntoADropTxtFile) {
  const fs::path temp = std::getenv("TMPDIR");
  // The queue picks the names of these files itself, so the test finds them by their prefix.
  const auto drop_files = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(temp))
      if (entry.path().filename().string().starts_with("DropTxt")) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
  };
  // Every DropTxt file is read below, so one left by an earlier run would add a text to the
  // result.
  for (const fs::path& old : drop_files()) fs::remove(old);
  JobQueue queue(window_, engines_, {});
  // Dropped text comes as narrow bytes or as UTF-16; this pair of jobs covers both, the second one
  // marked as html.
  queue.AddDroppedTextJob(0, std::string_view("私は学生です。"), "");
  queue.AddDroppedTextJob(1, std::u16string(u"<p>私は学生です。</p>"), "html");
  EXPECT_EQ(queue.Count(), 2U);
  EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
  EXPECT_EQ(window_.states[0].back(), ItemState::kTranslated);
  EXPECT_EQ(window_.states[1].back(), ItemState::kTranslated);
  // Each in its own file, UTF-16 with a byte-order mark; the page keeps its
  // markup.
  std::vector<std::u16string> texts;
  for (const fs::path& file : drop_files()) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_TRUE(bytes.starts_with("\xFF\xFE")) << file;
    std::u16string text;
    // Starts after the two mark bytes and joins pairs, low byte first: 11 62 gives 0x6211, which
    // is 我. The casts to unsigned char keep bytes above 0x7F from turning negative and filling the
    // high bits.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
    texts.push_back(text);
  }
  // File names need not sort in job order, so the texts are sorted instead; "<" comes before 我,
  // which puts the page first.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"<p>我是學生。</p>", u"我是學生。"}));
}

TEST_F(JobQueueTest, AnInMemoryTextIsTranslatedIntoItsBuffer) {
  JobQueue queue(window_, engines_, {});
  // The job writes through the pointer during Run, so the string has to live until Run returns.
  std::u16string output;
  queue.AddTextJob(0, u"私は学生です。", &output);
  EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
  EXPECT_EQ(window_.states[0].back(), ItemState::kTranslated);
  // The buffer holds the translation alone here; in the next test, where the engine reports
  // something, log lines follow it.
  EXPECT_EQ(output, u"我是學生。");
}

TEST_F(JobQueueTest, AShortTextIsOneCallAndAFailedCallGoesTheWayOfARequest) {
  const std::u16string long_text(3000, u'x');
  struct Case {
    const char* name;
    std::u16string text;
    HRESULT translate_result;
    // Shows which road answered: brackets come from Translate, capitals from the background run.
    std::u16string output;
    // A short text costs one call and no request, a failed call one of each, and a long text goes
    // straight to a request without trying Translate.
    int translations, started;
  } cases[] = {
      {"short", u"abc", S_OK, u"[abc]", 1, 0},
      // The engine's reports of the failed call are dropped: the request
      // started after it reports them again.
      {"failed call", u"abc", E_FAIL, u"ABC", 1, 1},
      {"long", long_text, S_OK, std::u16string(3000, u'X'), 0, 1},
  };
  engines_.SetCurrentLanguagePair(kJct);
  const ComPtr<IDispatch> preferences = engines_.GetCurrentPreferences();
  const framework::EngineSpecification jct = framework::FindEngineForLanguagePair(kJct);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto engine = MakeComObject<FakeEngine>();
    engine->translate_result = c.translate_result;
    // The fake sends this on both roads, so the "failed call" case reports it twice while the log
    // may show it once.
    engine->reports = {{3, u"a report"}};
    // Only the engine is swapped. The preferences and the specification are the real ones, fetched
    // beforehand and handed back with it.
    engines_.SetEngineObjects(engine, preferences, ComPtr<IDispatch>(jct.object()));
    JobQueue queue(window_, engines_, {});
    std::u16string output;
    queue.AddTextJob(0, c.text, &output);
    EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
    EXPECT_EQ(window_.states[0].back(), ItemState::kTranslated);
    // The translation, then the log's lines (the program's default).
    EXPECT_TRUE(output.starts_with(c.output + u"\r\n***")) << ToUtf8(output);
    EXPECT_EQ(engine->translations, c.translations);
    EXPECT_EQ(engine->started, c.started);
    // The report, once.
    EXPECT_EQ(window_.error_log().lines().size(), 1U);
  }
}

TEST_F(JobQueueTest, AnEngineObjectIsHandedTheErrorSinkOnce) {
  engines_.SetCurrentLanguagePair(kJct);
  const ComPtr<IDispatch> preferences = engines_.GetCurrentPreferences();
  const framework::EngineSpecification jct = framework::FindEngineForLanguagePair(kJct);
  const auto first = MakeComObject<FakeEngine>();
  engines_.SetEngineObjects(first, preferences, ComPtr<IDispatch>(jct.object()));
  JobQueue queue(window_, engines_, {});
  std::u16string output;
  // Each run takes both roads, a short text by Translate and a long one by a request, so four jobs
  // in two runs share one engine object.
  for (int run = 0; run < 2; ++run) {
    queue.AddTextJob(0, u"a", &output);
    queue.AddTextJob(1, std::u16string(3000, u'b'), &output);
    EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
  }
  // Four jobs, one handover: the queue remembers which engine object already has the sink, across
  // runs as well.
  EXPECT_EQ(first->error_interfaces, 1);
  // Another engine object gets it too; reports between jobs reach no log.
  const auto second = MakeComObject<FakeEngine>();
  engines_.SetEngineObjects(second, preferences, ComPtr<IDispatch>(jct.object()));
  queue.AddTextJob(0, u"a", &output);
  EXPECT_EQ(queue.Run(), JobQueue::Result::kDone);
  EXPECT_EQ(second->error_interfaces, 1);
  // The first engine still holds the sink although it has been replaced and no job is running.
  first->reports = {{3, u"late"}};
  Bstr ignored;
  // The call itself must succeed with the report dropped. The last Add emptied the log and the
  // second engine reports nothing, so a line found below would come from this call.
  EXPECT_EQ(first->Translate(Bstr(u"a").Get(), ignored.Receive()), S_OK);
  EXPECT_TRUE(window_.error_log().lines().empty());
}

}  // namespace
}  // namespace pellam::batch
