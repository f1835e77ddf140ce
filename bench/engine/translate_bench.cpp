// Translate's throughput in sentences per second over the stand-in engine:
// a background translation of a text of 200 sentences, read from an
// in-memory source, cut by the sentence rule, translated under the engine
// lock sentence by sentence and written to an in-memory sink, as the
// engine's synchronous Translate runs it; with one and with four clients
// translating at once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/server/background_translation.h"
#include "engine/server/cxx_engine_lock.h"
#include "engine/server/memory_translation_sink.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/tests/fake_preferences.h"
#include "engine/server/translation_engine_progress.h"
#include "platform/com/co_runtime.h"
#include "platform/sys/event.h"
#include "platform/sys/handle.h"

namespace pellam::engine {
namespace {

constexpr int kSentences = 200;

const std::u16string& Text() {
  static const std::u16string text = [] {
    const char16_t* sentences[] = {u"私たちは学生です。", u"彼女は日本語の先生です。",
                                   u"父と母は家族です。", u"あなたの友達は医者ですか。",
                                   u"子供たちは人々と学校へ行きます。"};
    std::u16string all;
    for (int i = 0; i < kSentences; ++i) all += sentences[i % std::size(sentences)];
    return all;
  }();
  return text;
}

void UseScratchHome() {
  static const bool done = [] {
    const auto home = std::filesystem::temp_directory_path() / "pellam-translate-bench";
    std::filesystem::create_directories(home);
    setenv("PELLAM_HOME", home.c_str(), 1);
    SetEngineProgramFolder(PELLAM_BIN_DIR);
    return CoInitializeEx(nullptr, COINIT_MULTITHREADED) >= 0;
  }();
  (void)done;
}

void BM_Translate(benchmark::State& state) {
  UseScratchHome();
  auto style = MakeComObject<testing::FakePreferences>();
  style->values[u"Dictionary_0"] = u"file:///System.sdjct";
  style->values[u"UseLearningFolder"] = u"";
  UniqueHandle done(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  for (auto _ : state) {
    auto source = MakeComObject<MemoryTranslationSource>(Text());
    auto sink = MakeComObject<MemoryTranslationSink>();
    auto progress = MakeComObject<TranslationEngineProgress>();
    progress->SetEvent(done.get());
    auto background = MakeComObject<BackgroundTranslation>();
    if (FAILED(background->Start(style.Get(), static_cast<ITranslationSource*>(source.Get()),
                                 static_cast<ITranslationSink*>(sink.Get()),
                                 static_cast<ISimpleTranslationProgress*>(progress.Get()), nullptr,
                                 nullptr))) {
      state.SkipWithError("the translation did not start");
      return;
    }
    WaitForSingleObject(done.get(), INFINITE);
    benchmark::DoNotOptimize(sink->TakeText());
  }
  state.counters["sentences_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSentences, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Translate)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellam::engine
