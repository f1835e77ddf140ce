// Sentence translation as the sentence loop does it: CxXEngineLock::
// TranslateOneSentence per sentence (the example-sentence search and the
// style read outside the engine lock, then a guard that opens the engine
// instance, translates and closes it under the lock), over the stand-in
// libraries, with one and with four client threads. The argument says
// whether an example-sentence search is there: 0 none, 1 one that answers
// "no match" after a fixed round trip, as the search server of another
// process does. "outside_lock_share" is the part of each sentence's time
// spent in that search, which runs outside the lock, so four threads overlap
// their searches while the lock serialises the library calls.
// BM_ReadStyle is the other part of a sentence that runs outside the lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/paths/user_data_paths.h"
#include "common/testing/fake_preferences.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "interfaces/translation_engine.h"
#include "platform/com/class_factory.h"
#include "platform/com/co_runtime.h"
#include "platform/registry/reg_key.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr CLSID kSearchClsid = MakeGuid("6E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B");
constexpr auto kRoundTrip = std::chrono::microseconds(100);

thread_local Clock::duration t_searching{};

// The example-sentence search of the bench: no sentence matches, and each
// answer takes the time of a round trip to another process.
class RoundTripSearch final
    : public ComObject<RoundTripSearch, DispatchImpl<IExampleSentenceSearch>> {
 public:
  HRESULT Open(BSTR, LONG* result) override {
    *result = 1;
    return S_OK;
  }
  HRESULT Close() override { return S_OK; }
  HRESULT Search(BSTR, BSTR, BSTR, BSTR*, LONG* score) override {
    const auto start = Clock::now();
    std::this_thread::sleep_for(kRoundTrip);
    *score = -1;
    t_searching += Clock::now() - start;
    return S_OK;
  }
};

const std::vector<std::u16string>& Sentences() {
  static const std::vector<std::u16string> sentences{
      u"私たちは学生です。", u"彼女は日本語の先生です。", u"父と母は家族です。",
      u"あなたの友達は医者ですか。", u"子供たちは人々と学校へ行きます。"};
  return sentences;
}

ComPtr<testing::FakePreferences> BenchStyle() {
  auto style = MakeComObject<testing::FakePreferences>();
  style->values[u"Dictionary_0"] = u"file:///System.sdjct";
  style->values[u"Dictionary_1"] = u"file:///User.zdujct";
  style->values[u"UseLearningFolder"] = u"file:///User.lrnjct";
  return style;
}

// The bench's own data folders, so that no run touches the real home, and
// the search class registered in this process under the search's ProgID.
void UseScratchHome() {
  static const bool done = [] {
    const auto home = fs::temp_directory_path() / "pellam-engine-lock-bench";
    fs::create_directories(home);
    setenv("PELLAM_HOME", home.c_str(), 1);
    SetEngineProgramFolder(PELLAM_BIN_DIR);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto key = RegKey::Create(HKEY_CURRENT_USER,
                              u"Software\\Classes\\P21MultiTMASearch.Application\\CLSID");
    if (key) (void)key->WriteString(u"", GuidToU16String(kSearchClsid));
    DWORD cookie = 0;
    auto factory = MakeClassFactory<RoundTripSearch>();
    CoRegisterClassObject(kSearchClsid, factory->Identity(), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie);
    return true;
  }();
  (void)done;
}

// Makes the next sentence open the search (`with_search`) or find none.
void ChooseSearch(bool with_search) {
  const fs::path file = fs::path(GetUserDataFolder("JCtTranslation\\TMA")) / "_PellamUser.zdmjct";
  if (with_search) {
    std::ofstream(file) << "examples";
  } else {
    fs::remove(file);
  }
  DestroyGlobalEngines();
}

void BM_TranslateOneSentence(benchmark::State& state) {
  UseScratchHome();
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (state.thread_index() == 0) ChooseSearch(state.range(0) != 0);
  const auto style = BenchStyle();
  const auto& sentences = Sentences();
  std::size_t next = static_cast<std::size_t>(state.thread_index());
  t_searching = {};
  const auto start = Clock::now();
  for (auto _ : state) {
    std::u16string translation;
    WordAlignments words;
    const auto failure = CxXEngineLock::TranslateOneSentence(
        style.Get(), sentences[next++ % sentences.size()], translation, u"", words);
    benchmark::DoNotOptimize(failure);
    benchmark::DoNotOptimize(translation);
  }
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetItemsProcessed(state.iterations());
  state.counters["outside_lock_share"] = benchmark::Counter(
      std::chrono::duration<double>(t_searching).count() / total, benchmark::Counter::kAvgThreads);
  state.counters["sentences_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  CoUninitialize();
}
BENCHMARK(BM_TranslateOneSentence)
    ->ArgName("search")
    ->Arg(0)
    ->Arg(1)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

void BM_ReadStyle(benchmark::State& state) {
  const auto style = BenchStyle();
  for (auto _ : state) benchmark::DoNotOptimize(CxXEngineLock::ReadStyle(style.Get()));
}
BENCHMARK(BM_ReadStyle);

}  // namespace
}  // namespace pellam::engine
