// Translation through background translations, as the engine's Translate
// runs them, over the stand-in engine library:
// - BM_Translate: sentences per second of a Japanese text of 200 sentences,
//   with one and with four clients translating at once;
// - HTML through the markup road, side by side with the plain road over the
//   same pages' text content (the cost of carrying the markup) and with
//   Apertium's HTML deformatter and reformatter pipeline
//   (`apertium-deshtml | apertium-rehtml`) over the same pages. The pages
//   are three chapters of the Debian reference manual (package
//   debian-reference-en). Throughput counts the UTF-8 bytes of the pages
//   for every road, so the figures compare the time to bring one page
//   through.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/client/memory_translation_sink.h"
#include "common/client/memory_translation_source.h"
#include "common/client/translation_engine_progress.h"
#include "common/testing/fake_preferences.h"
#include "engine/server/background_translation.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "platform/com/co_runtime.h"
#include "platform/sys/event.h"
#include "platform/sys/handle.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

constexpr int kSentences = 200;

const std::u16string& JapaneseText() {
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

struct Pages {
  std::string utf8;
  std::u16string html;
  std::u16string text;  // the pages without their tags
};

const Pages& LoadPages() {
  static const Pages pages = [] {
    Pages loaded;
    for (const char* name : {"ch01.en.html", "ch02.en.html", "ch03.en.html"}) {
      std::ifstream file(std::filesystem::path("/usr/share/debian-reference") / name,
                         std::ios::binary);
      loaded.utf8.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    loaded.html = Utf8ToUtf16(loaded.utf8, BadUnits::kReplace).value_or(u"");
    bool in_tag = false;
    for (char16_t u : loaded.html) {
      if (u == u'<') in_tag = true;
      if (!in_tag) loaded.text += u;
      if (u == u'>') in_tag = false;
    }
    return loaded;
  }();
  return pages;
}

void UseScratchHome() {
  static const bool done = [] {
    const auto home = std::filesystem::temp_directory_path() / "pellam-translation-bench";
    std::filesystem::create_directories(home);
    setenv("PELLAM_HOME", home.c_str(), 1);
    SetEngineProgramFolder(PELLAM_BIN_DIR);
    return CoInitializeEx(nullptr, COINIT_MULTITHREADED) >= 0;
  }();
  (void)done;
}

// One background translation of `text` under a style with "HTML" set or
// not; false when it could not start.
bool TranslateOnce(const std::u16string& text, bool html) {
  auto style = MakeComObject<testing::FakePreferences>();
  style->values[u"Dictionary_0"] = u"file:///System.sdjct";
  style->values[u"UseLearningFolder"] = u"";
  style->values[u"HTML"] = html ? u"1" : u"0";
  style->values[u"SGML"] = u"0";
  UniqueHandle done(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  auto source = MakeComObject<MemoryTranslationSource>(text);
  auto sink = MakeComObject<MemoryTranslationSink>();
  auto progress = MakeComObject<TranslationEngineProgress>();
  progress->SetEvent(done.get());
  auto background = MakeComObject<BackgroundTranslation>();
  if (FAILED(background->Start(style.Get(), static_cast<ITranslationSource*>(source.Get()),
                               static_cast<ITranslationSink*>(sink.Get()),
                               static_cast<ISimpleTranslationProgress*>(progress.Get()), nullptr,
                               nullptr))) {
    return false;
  }
  WaitForSingleObject(done.get(), INFINITE);
  benchmark::DoNotOptimize(sink->TakeText());
  return true;
}

void BM_Translate(benchmark::State& state) {
  UseScratchHome();
  for (auto _ : state) {
    if (!TranslateOnce(JapaneseText(), false)) {
      state.SkipWithError("the translation did not start");
      return;
    }
  }
  state.counters["sentences_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSentences, benchmark::Counter::kIsRate);
}

void RunRoad(benchmark::State& state, bool html) {
  UseScratchHome();
  const Pages& pages = LoadPages();
  if (pages.utf8.empty()) {
    state.SkipWithError("debian-reference-en is not installed");
    return;
  }
  for (auto _ : state) {
    if (!TranslateOnce(html ? pages.html : pages.text, html)) {
      state.SkipWithError("the translation did not start");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pages.utf8.size()));
}

void BM_MarkupRoad(benchmark::State& state) {
  RunRoad(state, true);
}
void BM_PlainRoadSameText(benchmark::State& state) {
  RunRoad(state, false);
}

// The pages through `apertium-deshtml | apertium-rehtml`, read from a file.
void BM_ApertiumDeformatReformat(benchmark::State& state) {
  const Pages& pages = LoadPages();
  if (pages.utf8.empty() || std::system("command -v apertium-deshtml >/dev/null 2>&1") != 0) {
    state.SkipWithError("apertium or debian-reference-en is not installed");
    return;
  }
  const std::filesystem::path input =
      std::filesystem::temp_directory_path() / "pellam-translation-bench.html";
  std::ofstream(input, std::ios::binary) << pages.utf8;
  const std::string command = "apertium-deshtml < '" + input.string() + "' | apertium-rehtml";
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[1 << 16];
    std::size_t read = 0;
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) read += n;
    if (::pclose(pipe) != 0 || read == 0) {
      state.SkipWithError("the apertium pipeline failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pages.utf8.size()));
}

BENCHMARK(BM_Translate)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkupRoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRoadSameText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApertiumDeformatReformat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pellam::engine
