// The composite engine against its two legs run one after the other, side
// by side in one run, on the same Simplified Chinese text (everyday
// sentences; about 100 KB and 400 KB of UTF-8, the argument being the length
// in characters) translated into Traditional Chinese through Japanese:
// - BM_CompositeTranslate: the composite server's engine for "ChineseS to
//   ChineseT" (made through its locator), whose two engine servers run at
//   once, the output engine translating each pivot sentence as the input
//   engine writes it;
// - BM_DirectEnginesInSequence: the same two engine servers called by this
//   process, the second Translate starting when the first has ended;
// - BM_LegAlone/<length>/0 and /1: the input and the output engine alone.
// Throughput counts the UTF-8 bytes of the input. Runs on the session bus it
// is given: start it under scripts/sandbox.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "interfaces/composite_engine.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

constexpr const char* kPrograms[] = {"P21CsJTranslationEngine", "P21JCtTranslationEngine",
                                     "P21CompoTransEngine"};

// Everyday sentences repeated to `characters` characters.
std::u16string Text(int64_t characters) {
  const std::u16string sentences =
      u"我是学生。今天天气很好。我们一起去图书馆看书吧。"
      u"他每天早上六点起床。这本书非常有意思。";
  std::u16string all;
  while (static_cast<int64_t>(all.size()) < characters) all += sentences;
  return all;
}

bool Registered() {
  static const bool done = [] {
    RegisterEngineInterfaces();
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return false;
    for (const char* program : kPrograms) {
      const std::string command = std::string(PELLAM_BIN_DIR) + "/" + program + " -RegServer";
      if (std::system(command.c_str()) != 0) return false;
    }
    return true;
  }();
  return done;
}

template <typename I>
ComPtr<I> Create(const char16_t* progid) {
  CLSID clsid{};
  ComPtr<I> object;
  if (!Registered() || FAILED(CLSIDFromProgID(progid, &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, I::kIid,
                              reinterpret_cast<void**>(object.GetAddressOf())))) {
    return nullptr;
  }
  return object;
}

// The composite engine of the pair, through the locator's specification.
ComPtr<ITranslationEngine3> CompositeEngine() {
  auto locator = Create<IWildCardTranslationEngineLocator2>(
      u"P21CompositeTranslationEngine.CompositeEngineLocator");
  ComPtr<IDispatch> description;
  if (!locator ||
      FAILED(locator->GetTranslationEngineSpec(Bstr(u"ChineseS").Get(), Bstr(u"ChineseT").Get(),
                                               description.GetAddressOf()))) {
    return nullptr;
  }
  ComPtr<ITranslationEngineSpecification> specification;
  ComPtr<IDispatch> engine;
  ComPtr<ITranslationEngine3> typed;
  if (FAILED(description.As(&specification)) ||
      FAILED(specification->GetRemoteTranslationEngine(engine.GetAddressOf())) || !engine ||
      FAILED(engine.As(&typed))) {
    return nullptr;
  }
  return typed;
}

bool Translate(ITranslationEngine3* engine, const Bstr& text, Bstr& out) {
  return SUCCEEDED(engine->Translate(text.Get(), out.Receive())) && out.Length() > 0;
}

void SetThroughput(benchmark::State& state, const Bstr& text) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(ToUtf8(text.view()).size()));
}

void BM_CompositeTranslate(benchmark::State& state) {
  const ComPtr<ITranslationEngine3> engine = CompositeEngine();
  if (!engine) return state.SkipWithError("no composite engine");
  const Bstr text(Text(state.range(0)));
  Bstr translated;
  if (!Translate(engine.Get(), text, translated)) return state.SkipWithError("no translation");
  for (auto _ : state) {
    if (!Translate(engine.Get(), text, translated)) return state.SkipWithError("failed");
  }
  SetThroughput(state, text);
}

void BM_DirectEnginesInSequence(benchmark::State& state) {
  const auto input = Create<ITranslationEngine3>(u"P21CsJTranslationEngine.TranslationEngine");
  const auto output = Create<ITranslationEngine3>(u"P21JCtTranslationEngine.TranslationEngine");
  if (!input || !output) return state.SkipWithError("no engines");
  const Bstr text(Text(state.range(0)));
  Bstr pivot, translated;
  if (!Translate(input.Get(), text, pivot) || !Translate(output.Get(), pivot, translated)) {
    return state.SkipWithError("no translation");
  }
  for (auto _ : state) {
    if (!Translate(input.Get(), text, pivot) || !Translate(output.Get(), pivot, translated)) {
      return state.SkipWithError("failed");
    }
  }
  SetThroughput(state, text);
}

// Each leg alone: the slower one is what a perfect pipeline would take.
void BM_LegAlone(benchmark::State& state) {
  const auto input = Create<ITranslationEngine3>(u"P21CsJTranslationEngine.TranslationEngine");
  const auto output = Create<ITranslationEngine3>(u"P21JCtTranslationEngine.TranslationEngine");
  if (!input || !output) return state.SkipWithError("no engines");
  const Bstr text(Text(state.range(0)));
  Bstr pivot, translated;
  if (!Translate(input.Get(), text, pivot)) return state.SkipWithError("no translation");
  ITranslationEngine3* leg = state.range(1) == 0 ? input.Get() : output.Get();
  const Bstr& leg_text = state.range(1) == 0 ? text : pivot;
  for (auto _ : state) {
    if (!Translate(leg, leg_text, translated)) return state.SkipWithError("failed");
  }
  SetThroughput(state, text);
}

constexpr int64_t kSmall = 34 * 1024;   // about 100 KB of UTF-8
constexpr int64_t kLarge = 136 * 1024;  // about 400 KB

BENCHMARK(BM_CompositeTranslate)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DirectEnginesInSequence)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LegAlone)
    ->Args({kSmall, 0})
    ->Args({kSmall, 1})
    ->Args({kLarge, 0})
    ->Args({kLarge, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace pellam
