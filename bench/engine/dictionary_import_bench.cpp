// Importing user words (the argument: 2,000, 8,000 or 200,000), side by side
// in one run:
// - BM_UserWordsImport: the words as an exchange document imported through
//   the J to Ct engine server's IDictionaryBrowsing_ExportImport (parsed,
//   validated, handed to the engine in batches, written once);
// - BM_UserWordsBatchCall: the same words put by the stand-in library's own
//   batch call (AddWordsM, saving) in this process;
// - BM_TranslateDuringImport: the latency of one sentence's Translate on the
//   idle server, then issued again and again while the server imports the
//   words (counters: idle and busy median and p95 in milliseconds, their
//   ratios, and the longest busy call).
// Throughput counts the document's UTF-8 bytes for both sides, so the
// closing line's ratio is the batch call's time over the import's. Runs on
// the session bus it is given: start it under scripts/sandbox, with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "interfaces/dictionary_browsing.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/fs/library.h"
#include "platform/text/utf.h"
#include "standins/common/sdk_exports.h"

namespace pellam {
namespace {

constexpr char16_t kUser[] = u"file:///ImportBench.zdujct";
constexpr char16_t kSentence[] = u"私は毎朝駅まで歩いて学校へ行きます。";

struct Word {
  std::u16string headword;
  std::u16string reading;
  std::u16string translation;
};

// The first `count` words, the same on every run.
std::vector<Word> Words(int64_t count) {
  std::vector<Word> made;
  for (int64_t i = 0; i < count; ++i) {
    const std::u16string n = ToUtf16(std::to_string(i));
    made.push_back({u"単語" + n, u"たんご" + n, u"字詞" + n});
  }
  return made;
}

// The words as the server's exporter writes them, and the length of their
// UTF-8, made once for each count.
struct Document {
  Bstr text;
  int64_t bytes = 0;
};

const Document& DocumentOf(int64_t count) {
  static std::map<int64_t, Document> documents;
  Document& document = documents[count];
  if (document.bytes > 0) return document;
  {
    std::u16string text =
        u"<?xml version=\"1.0\"?>\r\n<DictEntryExportData version=\"3.5\">\r\n<Entries>\r\n";
    for (const Word& word : Words(count)) {
      for (const std::u16string_view piece :
           {std::u16string_view(
                u"\t<Entry>\r\n\t\t<SourceLanguage Name=\"Japanese\">\r\n"
                u"\t\t\t<POS>Noun</POS>\r\n\t\t\t<Inflections>\r\n\t\t\t\t<Plural>"),
            std::u16string_view(word.reading),
            std::u16string_view(u"</Plural>\r\n\t\t\t\t<Singular>"),
            std::u16string_view(word.headword),
            std::u16string_view(
                u"</Singular>\r\n\t\t\t</Inflections>\r\n\t\t</SourceLanguage>\r\n"
                u"\t\t<TargetLanguage Name=\"ChineseT\">\r\n\t\t\t<POS>Noun</POS>\r\n"
                u"\t\t\t<Inflections>\r\n\t\t\t\t<Base-Form>"),
            std::u16string_view(word.translation),
            std::u16string_view(u"</Base-Form>\r\n\t\t\t</Inflections>\r\n\t\t</TargetLanguage>\r\n"
                                u"\t</Entry>\r\n")}) {
        text += piece;
      }
    }
    text += u"</Entries>\r\n</DictEntryExportData>\r\n";
    document.bytes = static_cast<int64_t>(ToUtf8(text).size());
    document.text = Bstr(text);
  }
  return document;
}

// The J to Ct engine server's engine and a browsing object of a style whose
// first dictionary is the benchmark's user dictionary.
struct Server {
  ComPtr<ITranslationEngine3> engine;
  ComPtr<IDictionaryBrowsing_ExportImport> browsing;
};

Server& TheServer() {
  static Server server = [] {
    Server made;
    RegisterEngineInterfaces();
    const std::string command = std::string(PELLAM_BIN_DIR) + "/P21JCtTranslationEngine -RegServer";
    CLSID clsid{};
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) ||
        std::system(command.c_str()) != 0 ||
        FAILED(CLSIDFromProgID(u"P21JCtTranslationEngine.TranslationEngine", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, ITranslationEngine3::kIid,
                                reinterpret_cast<void**>(made.engine.GetAddressOf())))) {
      return made;
    }
    ComPtr<IDispatch> style;
    ComPtr<ITranslationPreferences2> preferences;
    ComPtr<IDictionaryBrowsingFinder> finder;
    ComPtr<IDispatch> browsing;
    if (FAILED(made.engine->GetDefaultPreferences(style.GetAddressOf())) ||
        FAILED(style.As(&preferences)) ||
        FAILED(preferences->put_Preference(Bstr(u"Dictionary_0").Get(), Bstr(kUser).Get())) ||
        FAILED(made.engine.As(&finder)) ||
        FAILED(finder->GetDictionaryBrowsingInterface(style.Get(), browsing.GetAddressOf())) ||
        FAILED(browsing.As(&made.browsing))) {
      made.browsing.reset();
    }
    return made;
  }();
  return server;
}

bool Import(std::u16string_view text) {
  return TheServer().browsing->Import(Bstr(kUser).Get(), Bstr(text).Get(), nullptr, nullptr) ==
         S_OK;
}

bool ImportWords(const Document& document) {
  return TheServer().browsing->Import(Bstr(kUser).Get(), document.text.Get(), nullptr, nullptr) ==
         S_OK;
}

void BM_UserWordsImport(benchmark::State& state) {
  if (!TheServer().browsing) return state.SkipWithError("no engine server");
  const Document& document = DocumentOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const bool emptied = Import(u"<RemoveEntries/>");
    state.ResumeTiming();
    if (!emptied || !ImportWords(document)) return state.SkipWithError("import failed");
  }
  state.SetBytesProcessed(state.iterations() * document.bytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel(std::to_string(state.range(0)) + " words");
}

// The stand-in library loaded into this process, with one engine instance
// whose user dictionary is a folder of its own.
struct InProcessLibrary {
  Library library{std::filesystem::path(PELLAM_BIN_DIR) / "JapaneseSChinese" / "JpnSChSDK.dll"};
  std::filesystem::path user = std::filesystem::temp_directory_path() / "pellam-import-bench";
  bool started = false;
};

void BM_UserWordsBatchCall(benchmark::State& state) {
  static InProcessLibrary sdk;
  constexpr uint32_t kKey = 1;
  const auto open = sdk.library.Get<standins::sdk::OpenEngineFn>("OpenEngine");
  const auto close = sdk.library.Get<standins::sdk::CloseEngineMFn>("CloseEngineM");
  const auto user = sdk.library.Get<standins::sdk::SetUserDictPathMFn>("SetUserDictPathM");
  const auto add = sdk.library.Get<standins::sdk::AddWordsMFn>("AddWordsM");
  if (!sdk.started) {
    const std::u16string base =
        (std::filesystem::path(PELLAM_BIN_DIR) / "JapaneseSChinese" / "DCT").u16string();
    if (sdk.library.Get<standins::sdk::StartSessionFn>("StartSession")(base.c_str(), u"", u"",
                                                                       u"") != 0) {
      return state.SkipWithError("no session");
    }
    sdk.started = true;
  }
  std::filesystem::create_directories(sdk.user);
  const std::array<int32_t, 5> noun{1};
  std::vector<standins::sdk::UserWordM> batch;
  const std::vector<Word> words = Words(state.range(0));
  for (const Word& word : words) {
    batch.push_back(
        {word.headword.c_str(), word.reading.c_str(), noun.data(), word.translation.c_str()});
  }
  std::vector<int32_t> results(batch.size());
  const Document& document = DocumentOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(sdk.user / "lexicon.txt");
    const bool opened = open(kKey) == 0 && user(kKey, sdk.user.c_str()) == 0;
    state.ResumeTiming();
    if (!opened ||
        add(kKey, 3, 0, batch.data(), static_cast<int32_t>(batch.size()), results.data(), 1) != 0) {
      return state.SkipWithError("batch call failed");
    }
    state.PauseTiming();
    close(kKey);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * document.bytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel(std::to_string(state.range(0)) + " words");
}

// Milliseconds of each Translate of the sentence until `until` says stop.
template <typename Until>
std::vector<double> TranslateLatencies(ITranslationEngine3* engine, Until until) {
  const Bstr sentence(kSentence);
  std::vector<double> latencies;
  while (!until(latencies.size())) {
    Bstr translated;
    const auto start = std::chrono::steady_clock::now();
    if (FAILED(engine->Translate(sentence.Get(), translated.Receive()))) return {};
    latencies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  return latencies;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

void BM_TranslateDuringImport(benchmark::State& state) {
  Server& server = TheServer();
  if (!server.browsing) return state.SkipWithError("no engine server");
  const Document& document = DocumentOf(state.range(0));
  std::vector<double> idle;
  std::vector<double> busy;
  for (auto _ : state) {
    state.PauseTiming();
    const bool emptied = Import(u"<RemoveEntries/>");
    const std::vector<double> quiet =
        TranslateLatencies(server.engine.Get(), [](size_t n) { return n >= 300; });
    idle.insert(idle.end(), quiet.begin(), quiet.end());
    state.ResumeTiming();
    std::atomic<bool> imported = false;
    std::atomic<bool> succeeded = false;
    std::thread importer([&] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      succeeded = ImportWords(document);
      imported = true;
      CoUninitialize();
    });
    const std::vector<double> during =
        TranslateLatencies(server.engine.Get(), [&](size_t) { return imported.load(); });
    importer.join();
    busy.insert(busy.end(), during.begin(), during.end());
    if (!emptied || !succeeded || quiet.empty() || during.empty()) {
      return state.SkipWithError("import or translation failed");
    }
  }
  const double idle_median = Percentile(idle, 0.5);
  const double idle_p95 = Percentile(idle, 0.95);
  state.counters["idle_median_ms"] = idle_median;
  state.counters["idle_p95_ms"] = idle_p95;
  state.counters["busy_median_ms"] = Percentile(busy, 0.5);
  state.counters["busy_p95_ms"] = Percentile(busy, 0.95);
  state.counters["median_ratio"] = Percentile(busy, 0.5) / idle_median;
  state.counters["p95_ratio"] = Percentile(busy, 0.95) / idle_p95;
  // The longest wait: a server that holds its engine lock through the whole
  // import makes one call wait for all of it, which no percentile shows.
  state.counters["busy_max_ms"] = Percentile(busy, 1.0);
  state.counters["translations"] = static_cast<double>(busy.size());
}

void Counts(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(2'000)->Arg(8'000)->Arg(200'000)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark->UseRealTime();
}

BENCHMARK(BM_UserWordsImport)->Apply(Counts);
BENCHMARK(BM_UserWordsBatchCall)->Apply(Counts);
BENCHMARK(BM_TranslateDuringImport)->Apply(Counts);

}  // namespace
}  // namespace pellam

int main(int argc, char** argv) {
  return pellam::bench::RunWithRatios(argc, argv, "Import", "BatchCall", "batch call");
}
