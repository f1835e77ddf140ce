// The style manager's start against the framework's demonstration
// program's, side by side in one run: each repetition has the bus start the
// program for its ProgID and asks its applet for the window; the manager's
// window lists the 20 stored styles of its pair (each of the engines keeps
// 20), the demonstration's shows one label. Between repetitions the program
// is quit and its end awaited (not timed). Repetitions are interleaved; the
// table gives min, median and max. Run it under scripts/sandbox with
// QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/support/ratio_reporter.h"
#include "common/prefs/pref_file.h"
#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/engines/language_pair_filter.h"
#include "framework/engines/translation_engine_locator.h"
#include "framework/styles/style_store.h"
#include "interfaces/applet.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/storage/storage.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

constexpr int kStylesPerEngine = 20;
constexpr const char* kServers[] = {
    "P21TranslationEngineLocator", "P21FilterLanguages",      "P21JCtTranslationEngine",
    "P21CtJTranslationEngine",     "P21CsJTranslationEngine", "P21JCsTranslationEngine",
    "P21CsETranslationEngine",     "P21EJTranslationEngine",  "P21JETranslationEngine",
    "P21CompoTransEngine",         "P21MultiTMASearch",       "P21TranslationStyleManager"};

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// True while a process of that name (as the kernel keeps it, 15 bytes) lives.
bool ProcessRuns(const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream comm(entry.path() / "comm");
    std::string line;
    if (comm && std::getline(comm, line) && line == name.substr(0, 15)) return true;
  }
  return false;
}

void AwaitEnd(const std::string& name) {
  while (ProcessRuns(name)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Registers the servers and stores 20 styles under every direct engine;
// the number of pairs the filter offers.
int Prepare() {
  static const int pairs = [] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterEngineInterfaces();
    RegisterAppletIdl();
    RegisterStorageIdl();
    for (const char* server : kServers) {
      if (!Run(std::string(PELLAM_BIN_DIR) + "/" + server + " -RegServer")) return -1;
    }
    if (!Run(std::string(PELLAM_BIN_DIR) + "/framework_demo -RegServer")) return -1;
    const TranslationEnginePrefsFile store;
    const framework::TranslationEngineLocator locator;
    for (const std::u16string& pair : locator.GetLanguagePairs()) {
      for (const std::u16string& name : locator.GetEngineNames(pair)) {
        const framework::EngineSpecification engine_info = locator.GetEngineSpecification(name);
        ComPtr<ITranslationEngine3> engine;
        if (FAILED(engine_info.GetRemoteTranslationEngine().As(&engine)) || !engine) continue;
        ComPtr<IDispatch> prefs;
        if (FAILED(engine->GetDefaultPreferences(prefs.GetAddressOf()))) continue;
        for (int i = 0; i < kStylesPerEngine; ++i) {
          const std::string id = i == 0 ? "" : "Style " + std::to_string(i);
          (void)framework::SaveEnginePrefs(prefs.Get(), store.key(),
                                           ToUtf8(engine_info.GetFullName()), id, true);
        }
      }
    }
    PrefFile manager(PELLAM_COMPANY_NAME, "TranslationStyleManager", "Prefs");
    (void)manager.SetString("CurrentLanguagePair", "English to Japanese");
    return static_cast<int>(framework::LanguagePairFilter::Create().GetLanguagePairs().size());
  }();
  return pairs;
}

// One start: the bus starts the program for `progid`, its applet brings up
// the window; then (untimed) the program is let go and its end awaited.
void Start(benchmark::State& state, const char16_t* progid, const std::string& process,
           bool extended) {
  const int pairs = Prepare();
  if (pairs < 0) {
    state.SkipWithError("the servers could not be registered");
    return;
  }
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(progid, &clsid))) {
    state.SkipWithError("the program is not registered");
    return;
  }
  for (auto _ : state) {
    ComPtr<IPellamAppletInterface2> applet;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPellamAppletInterface2,
                                  reinterpret_cast<void**>(applet.GetAddressOf()));
    if (SUCCEEDED(hr)) {
      hr = extended ? applet->CommandEx(0, nullptr, nullptr, nullptr)
                    : applet->Command(0, nullptr, nullptr);
    }
    state.PauseTiming();
    if (FAILED(hr)) {
      state.SkipWithError("the program did not start");
      break;
    }
    LONG result = 0;
    applet->Quit(&result);
    applet = nullptr;
    AwaitEnd(process);
    state.ResumeTiming();
  }
  state.counters["pairs"] = pairs;
}

void BM_Start_StyleManager(benchmark::State& state) {
  Start(state, u"P21TranslationStyleManager.Application", "P21TranslationStyleManager", false);
}

void BM_Start_FrameworkDemo(benchmark::State& state) {
  Start(state, u"Pellam.FrameworkDemo", "framework_demo", true);
}

void Configure(benchmark::internal::Benchmark* b) {
  pellam::bench::AddMinAndMax(b);
  b->Unit(benchmark::kMillisecond)
      ->Iterations(3)
      ->Repetitions(7)
      ->ReportAggregatesOnly(true)
      ->UseRealTime();
}

BENCHMARK(BM_Start_StyleManager)->Apply(Configure);
BENCHMARK(BM_Start_FrameworkDemo)->Apply(Configure);

}  // namespace
}  // namespace pellam

int main(int argc, char** argv) {
  // The two sides take turns, so that a busy moment of the machine falls
  // on both.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
