// Pages of the Japanese Debian reference translated into Traditional
// Chinese by the same engine server, side by side in one run:
// - BM_Pages_JobRun: the batch translator's whole job run (queue, output
//   reservation, style values, source loading, sentence-end search, one
//   request at a time, output written in the page's format);
// - BM_Pages_BareClient: each page sent whole to the engine by this process
//   (its Translate with the "HTML" switch on), nothing read or written;
// - BM_Pages_OneRequestEach: each page whole as one asynchronous request
//   with the run's own callback objects, so that the cost of the callback
//   road (the sink's writes and Done crossing to this thread) shows apart
//   from the run's own work.
// Repetitions are interleaved; the table gives min, median and max, and the
// last line the ratio of the medians (pages per second and bytes of source
// per second). Runs on the session bus it is given: start it under
// scripts/sandbox.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "batch/documents/engine_callbacks.h"
#include "batch/documents/headless_engine_owner.h"
#include "batch/documents/job_queue.h"
#include "bench/support/ratio_reporter.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/storage/storage.h"
#include "platform/sys/event.h"
#include "platform/sys/handle.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
constexpr char kPair[] = "Japanese to ChineseT";
constexpr const char* kPages[] = {"apa.ja.html", "ch08.ja.html", "ch04.ja.html"};
const fs::path kPageFolder = "/usr/share/doc/debian-reference-ja/docs";

bool Registered() {
  static const bool done = [] {
    RegisterEngineInterfaces();
    RegisterStorageIdl();
    // Like the program's, the run's thread is a single-threaded apartment.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
    for (const char* program : {"P21TranslationEngineLocator", "P21FilterLanguages",
                                "P21JCtTranslationEngine", "P21MultiTMASearch"}) {
      const std::string command = std::string(PELLAM_BIN_DIR) + "/" + program + " -RegServer";
      if (std::system(command.c_str()) != 0) return false;
    }
    return true;
  }();
  return done;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::int64_t PageBytes() {
  std::int64_t bytes = 0;
  for (const char* page : kPages) bytes += static_cast<std::int64_t>(fs::file_size(kPageFolder / page));
  return bytes;
}

class QuietWindow final : public RunWindow {
 public:
  ItemSettings GetItemSettings(int) override {
    return {kPair, "", OutputFormatChoice::kSameFormat};
  }
  void MarkItem(int, ItemState state) override { failed_ = failed_ || state == ItemState::kFailed; }
  void ReportProgress(long long, long long) override {}
  bool IsStopRequested() override { return false; }
  bool IsQuitRequested() override { return false; }
  void ClearStopRequest() override {}
  ErrorLog& error_log() override { return log_; }
  bool failed() const { return failed_; }

 private:
  ErrorLog log_;
  bool failed_ = false;
};

void Count(benchmark::State& state) {
  const auto pages = static_cast<double>(std::size(kPages));
  state.counters["pages/s"] =
      benchmark::Counter(pages * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * PageBytes());
}

// A new engine object loads its style and dictionaries on its first
// request: each side keeps one engine for the whole run and pays that once,
// before its first repetition.
void BM_Pages_JobRun(benchmark::State& state) {
  if (!Registered()) return state.SkipWithError("cannot register the servers");
  const fs::path out = fs::temp_directory_path() / "job_run_bench";
  static QuietWindow window;
  static HeadlessEngineOwner engines;
  static JobQueue queue(window, engines, CurrentKindRules({}));
  const auto run_pages = [&] {
    fs::remove_all(out);
    fs::create_directories(out);
    int item = 0;
    for (const char* page : kPages) queue.AddFileJob(item++, kPageFolder / page, out / page, "", false);
    queue.Run();
  };
  static const bool warm = (run_pages(), true);
  benchmark::DoNotOptimize(warm);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    run_pages();
  }
  if (window.failed()) state.SkipWithError("a page failed");
  Count(state);
  fs::remove_all(out);
}

// The engine of the bare client, with the "HTML" switch on; null on failure.
ITranslationEngine3* BareEngine() {
  static const ComPtr<ITranslationEngine3> engine = [] {
    CLSID clsid{};
    ComPtr<ITranslationEngine3> made;
    ComPtr<IDispatch> style;
    ComPtr<ITranslationPreferences2> preferences;
    if (FAILED(CLSIDFromProgID(u"P21JCtTranslationEngine.TranslationEngine", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngine3,
                                reinterpret_cast<void**>(made.GetAddressOf()))) ||
        FAILED(made->GetDefaultPreferences(style.GetAddressOf())) ||
        FAILED(style.As(&preferences)) ||
        FAILED(preferences->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get())) ||
        FAILED(made->put_Preferences(style.Get())))
      return ComPtr<ITranslationEngine3>();
    return made;
  }();
  return engine.Get();
}

// Runs the pages once before the row's first repetition (`warmed` remembers
// it), then once per repetition.
void TimePages(benchmark::State& state, bool& warmed, const std::function<bool()>& run_pages) {
  if (!std::exchange(warmed, true)) benchmark::DoNotOptimize(run_pages());
  for (auto _ : state) {
    if (!run_pages()) return state.SkipWithError("a page failed");
  }
  Count(state);
}

void BM_Pages_BareClient(benchmark::State& state) {
  if (!Registered() || BareEngine() == nullptr)
    return state.SkipWithError("cannot start the engine");
  std::vector<Bstr> pages;
  for (const char* page : kPages) pages.emplace_back(ToUtf16(ReadBytes(kPageFolder / page)));
  const auto run_pages = [&] {
    for (const Bstr& page : pages) {
      Bstr translated;
      if (FAILED(BareEngine()->Translate(page.Get(), translated.Receive()))) return false;
      benchmark::DoNotOptimize(translated.Get());
    }
    return true;
  };
  static bool warmed = false;
  TimePages(state, warmed, run_pages);
}

// Each page whole as one request through StartTranslation, with the job
// run's own source, sink and progress objects, waited for as the run waits.
void BM_Pages_OneRequestEach(benchmark::State& state) {
  if (!Registered() || BareEngine() == nullptr)
    return state.SkipWithError("cannot start the engine");
  std::vector<std::u16string> pages;
  for (const char* page : kPages) pages.push_back(ToUtf16(ReadBytes(kPageFolder / page)));
  UniqueHandle done(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  const auto run_pages = [&] {
    for (const std::u16string& page : pages) {
      auto source = MakeComObject<RunSource>(page, kRequestPieceUnits);
      auto sink = MakeComObject<RunTextSink>();
      auto progress = MakeComObject<RunProgress>(done.get());
      ComPtr<IDispatch> background;
      if (FAILED(BareEngine()->StartTranslation(source.Get(), sink.Get(), progress.Get(), nullptr,
                                                background.GetAddressOf())))
        return false;
      HRESULT hr;
      while ((hr = WaitForCallbackFrom(BareEngine(), done.get(), 100)) == RPC_S_CALLPENDING) {
      }
      if (hr != S_OK) return false;
      benchmark::DoNotOptimize(sink->TakeText());
    }
    return true;
  };
  static bool warmed = false;
  TimePages(state, warmed, run_pages);
}

void Configure(benchmark::internal::Benchmark* b) {
  pellam::bench::AddMinAndMax(b);
  b->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(7)
      ->ReportAggregatesOnly(true)
      ->UseRealTime();
}

BENCHMARK(BM_Pages_JobRun)->Apply(Configure);
BENCHMARK(BM_Pages_BareClient)->Apply(Configure);
BENCHMARK(BM_Pages_OneRequestEach)->Apply(Configure);

}  // namespace
}  // namespace pellam::batch

int main(int argc, char** argv) {
  return pellam::bench::RunInterleavedWithRatios(argc, argv, "_JobRun", "_BareClient",
                                                 "bare client");
}
