// Texts translated through the batch translator's automation object against
// the same texts given to the engine server by a bare client, side by side
// in one run (Japanese to English, the stand-in engine):
// - BM_Paragraph_Program / BM_Sentence_Program: TranslateText on
//   "P21Vantrel.Application" from this process over the bus; the program
//   adds a job, a run and one more bus hop to the engine's work;
// - BM_Paragraph_BareClient / BM_Sentence_BareClient: Translate on the
//   engine server of the same pair, with its default style.
// Repetitions are interleaved; the table gives min, median and max, the
// last lines the ratio of the medians (calls per second). Runs on the
// session bus it is given: start it under scripts/sandbox.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/documents/vantrel_pref_file.h"
#include "bench/support/ratio_reporter.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "interfaces/vantrel.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"

namespace pellam::batch {
namespace {

constexpr char16_t kSentence[] = u"今日は良い天気です。";
constexpr char16_t kParagraph[] =
    u"このプログラムはファイルを翻訳します。翻訳したファイルは元のファイルの隣に置かれます。"
    u"フォルダを翻訳すると、翻訳したフォルダが作られます。エラーはログに書かれます。"
    u"今日は良い天気です。猫が庭で寝ています。私は本を読みます。";

bool Registered() {
  static const bool done = [] {
    RegisterEngineInterfaces();
    RegisterVantrelIdl();
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return false;
    for (const char* program : {"P21TranslationEngineLocator", "P21FilterLanguages",
                                "P21JETranslationEngine", "P21MultiTMASearch", "P21Vantrel"}) {
      const std::string command = std::string(PELLAM_BIN_DIR) + "/" + program + " -RegServer";
      if (std::system(command.c_str()) != 0) return false;
    }
    VantrelPrefFile prefs;
    return prefs.SetString("CurrentLanguagePair", "Japanese to English") == ERROR_SUCCESS;
  }();
  return done;
}

template <typename I>
ComPtr<I> Create(const char16_t* progid) {
  CLSID clsid{};
  ComPtr<I> made;
  if (FAILED(CLSIDFromProgID(progid, &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, I::kIid,
                              reinterpret_cast<void**>(made.GetAddressOf())))) {
    return {};
  }
  return made;
}

// The program, kept for the whole run (one start, one engine).
IVantrelTranslation* Program() {
  static const ComPtr<IVantrelTranslation> program =
      Create<IVantrelTranslation>(u"P21Vantrel.Application");
  return program.Get();
}

ITranslationEngine3* BareEngine() {
  static const ComPtr<ITranslationEngine3> engine = [] {
    ComPtr<ITranslationEngine3> made =
        Create<ITranslationEngine3>(u"P21JETranslationEngine.TranslationEngine");
    ComPtr<IDispatch> style;
    if (!made || FAILED(made->GetDefaultPreferences(style.GetAddressOf())) ||
        FAILED(made->put_Preferences(style.Get()))) {
      return ComPtr<ITranslationEngine3>();
    }
    return made;
  }();
  return engine.Get();
}

void Count(benchmark::State& state) {
  state.counters["calls/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void TimeProgram(benchmark::State& state, const char16_t* text) {
  if (!Registered() || Program() == nullptr) return state.SkipWithError("cannot start the program");
  const Bstr input(text);
  static const bool warm = [&] {
    Bstr out;
    return SUCCEEDED(Program()->TranslateText(input.Get(), 0, out.Receive()));
  }();
  if (!warm) return state.SkipWithError("the first translation failed");
  for (auto _ : state) {
    Bstr out;
    if (Program()->TranslateText(input.Get(), 0, out.Receive()) != S_OK)
      return state.SkipWithError("a translation failed");
    benchmark::DoNotOptimize(out.Get());
  }
  Count(state);
}

void TimeBareClient(benchmark::State& state, const char16_t* text) {
  if (!Registered() || BareEngine() == nullptr)
    return state.SkipWithError("cannot start the engine");
  const Bstr input(text);
  static const bool warm = [&] {
    Bstr out;
    return SUCCEEDED(BareEngine()->Translate(input.Get(), out.Receive()));
  }();
  if (!warm) return state.SkipWithError("the first translation failed");
  for (auto _ : state) {
    Bstr out;
    if (FAILED(BareEngine()->Translate(input.Get(), out.Receive())))
      return state.SkipWithError("a translation failed");
    benchmark::DoNotOptimize(out.Get());
  }
  Count(state);
}

void BM_Paragraph_Program(benchmark::State& state) {
  TimeProgram(state, kParagraph);
}
void BM_Paragraph_BareClient(benchmark::State& state) {
  TimeBareClient(state, kParagraph);
}
void BM_Sentence_Program(benchmark::State& state) {
  TimeProgram(state, kSentence);
}
void BM_Sentence_BareClient(benchmark::State& state) {
  TimeBareClient(state, kSentence);
}

void Configure(benchmark::internal::Benchmark* b) {
  pellam::bench::AddMinAndMax(b);
  b->Unit(benchmark::kMillisecond)
      ->MinTime(0.5)
      ->Repetitions(7)
      ->ReportAggregatesOnly(true)
      ->UseRealTime();
}

BENCHMARK(BM_Paragraph_Program)->Apply(Configure);
BENCHMARK(BM_Paragraph_BareClient)->Apply(Configure);
BENCHMARK(BM_Sentence_Program)->Apply(Configure);
BENCHMARK(BM_Sentence_BareClient)->Apply(Configure);

}  // namespace
}  // namespace pellam::batch

int main(int argc, char** argv) {
  return pellam::bench::RunInterleavedWithRatios(argc, argv, "_Program", "_BareClient",
                                                 "bare client");
}
