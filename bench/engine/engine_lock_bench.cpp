// Sentence translation as the sentence loop does it: a guard per sentence
// (the style read from the preferences object outside the lock, the engine
// instance opened and closed under it) and TranslateOneSentence, over the
// stand-in libraries. With several client threads the lock serialises the
// library calls; "translate_share" is the part of each sentence's time spent
// translating; the rest goes to making the guard (reading the style, waiting
// for the lock, opening the instance). BM_ReadStyle is the part of a guard
// that runs outside the lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/server/cxx_engine_lock.h"
#include "engine/server/tests/fake_preferences.h"

namespace pellam::engine {
namespace {

using Clock = std::chrono::steady_clock;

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

// The bench's own data folders, so that no run touches the real home.
void UseScratchHome() {
  static const bool done = [] {
    const auto home = std::filesystem::temp_directory_path() / "pellam-engine-lock-bench";
    std::filesystem::create_directories(home);
    setenv("PELLAM_HOME", home.c_str(), 1);
    SetEngineProgramFolder(PELLAM_BIN_DIR);
    return true;
  }();
  (void)done;
}

void BM_TranslateOneSentence(benchmark::State& state) {
  UseScratchHome();
  const auto style = BenchStyle();
  const auto& sentences = Sentences();
  std::size_t next = static_cast<std::size_t>(state.thread_index());
  Clock::duration translating{};
  Clock::duration guarding{};
  for (auto _ : state) {
    const auto start = Clock::now();
    CxXEngineLock guard(style.Get());
    const auto opened = Clock::now();
    std::u16string translation;
    WordAlignments words;
    const auto failure =
        guard.TranslateOneSentence(sentences[next++ % sentences.size()], translation, u"", words);
    benchmark::DoNotOptimize(failure);
    benchmark::DoNotOptimize(translation);
    translating += Clock::now() - opened;
    guarding += opened - start;
  }
  state.SetItemsProcessed(state.iterations());
  const double total = std::chrono::duration<double>(translating + guarding).count();
  state.counters["translate_share"] = benchmark::Counter(
      std::chrono::duration<double>(translating).count() / total, benchmark::Counter::kAvgThreads);
  state.counters["sentences_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TranslateOneSentence)->Threads(1)->Threads(4)->UseRealTime();

void BM_ReadStyle(benchmark::State& state) {
  const auto style = BenchStyle();
  for (auto _ : state) benchmark::DoNotOptimize(CxXEngineLock::ReadStyle(style.Get()));
}
BENCHMARK(BM_ReadStyle);

}  // namespace
}  // namespace pellam::engine
