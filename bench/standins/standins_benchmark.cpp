// Throughput of the stand-in libraries as the engine server calls them:
// sentences per second through TranslateSentence3, and script conversion
// through SimpleTransSentM against OpenCC called directly on the same text.
#include <benchmark/benchmark.h>

#include <SimpleConverter.hpp>

#include <random>
#include <string>
#include <vector>

#include "platform/fs/atomic_file.h"
#include "platform/fs/library.h"
#include "platform/text/utf.h"
#include "standins/common/sdk_exports.h"
#include "standins/engine/lexicon.h"
#include "standins/testing/engine_sdk.h"
#include "standins/tmsearch/example_sentence_search.h"

namespace pellam::standins {
namespace {

constexpr uint32_t kKey = 7;

// Walks the lexicon by passing each entry's headword and reading back to Next, from a pair of
// empty strings until it returns null. The result holds pointers, not copies, so the lexicon must
// outlive it; SystemLexicon is static for that reason.
std::vector<const LexiconEntry*> Words(const Lexicon& lexicon) {
  std::vector<const LexiconEntry*> words;
  for (const LexiconEntry* entry = lexicon.Next(u"", u""); entry != nullptr;
       entry = lexicon.Next(entry->headword, entry->reading)) {
    if (!entry->headword.empty()) words.push_back(entry);
  }
  return words;
}

const Lexicon& SystemLexicon() {
  // Declared before the lexicon, so the bytes are loaded before Parse needs them and are destroyed
  // after it.
  static const std::vector<BYTE> bytes =
      ReadWholeFile(std::filesystem::path(PELLAM_SOURCE_DIR) / "standins/engine/data/lexicon.txt");
  static const Lexicon lexicon =
      Lexicon::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return lexicon;
}

// Japanese-like sentences of dictionary words, particles and unknown text,
// 20 to 60 units long, the same on every run.
std::vector<std::u16string> JapaneseCorpus(size_t count) {
  auto words = Words(SystemLexicon());
  const std::u16string fillers[] = {u"は", u"が", u"を", u"に", u"で", u"、", u"ＡＢＣ", u"123"};
  // The generator's sequence is fixed by the C++ standard, and plain remainders keep it so, where
  // a library distribution could differ between implementations. As every call starts from the
  // same seed, a longer corpus begins with the sentences of a shorter one.
  std::mt19937 random(20261217);
  std::vector<std::u16string> sentences;
  for (size_t i = 0; i < count; ++i) {
    std::u16string sentence;
    // A target from 20 to 60 that the loop may overshoot: at 19 units of 20, a three-unit word and
    // a one-unit filler give 23, and the full stop makes 24.
    size_t length = 20 + random() % 41;
    while (sentence.size() < length) {
      sentence += words[random() % words.size()]->headword;
      sentence += fillers[random() % std::size(fillers)];
    }
    sentences.push_back(sentence + u"。");
  }
  return sentences;
}

// Simplified Chinese text of about `units` units, from dictionary translations.
std::u16string ChineseText(size_t units) {
  auto words = Words(SystemLexicon());
  std::mt19937 random(4096);
  std::u16string text;
  while (text.size() < units) {
    // Relies on every entry with a headword having at least one sense with one translation.
    text += words[random() % words.size()]->senses[0].translations[0];
    if (random() % 8 == 0) text += u"，";
  }
  // The last word may run past the target, so the text is cut to exactly the length asked for.
  return text.substr(0, units);
}

void BM_TranslateSentence3(benchmark::State& state) {
  testing::EngineSdk sdk;
  std::u16string dct = ToUtf16((testing::EngineFolder() / "DCT").string());
  if (sdk.StartSession(dct.c_str(), u"", u"", u"") != 0 || sdk.OpenEngine(kKey) != 0) {
    state.SkipWithError("cannot open the engine");
    return;
  }
  auto corpus = JapaneseCorpus(1000);
  // The sizes of both buffers are repeated as numbers in the call below; change them together.
  std::vector<char16_t> output(4096);
  std::vector<uint8_t> words(61440);
  size_t i = 0;
  for (auto _ : state) {
    // Cycles through the 1000 sentences, so that the figure averages over different lengths and
    // words.
    const std::u16string& sentence = corpus[i++ % corpus.size()];
    int32_t code = sdk.TranslateSentence3(kKey, sentence.c_str(), output.data(), 4096, words.data(),
                                          61440, 0, 0, 0, 0, 0);
    if (code != 0) state.SkipWithError("translation failed");
    benchmark::DoNotOptimize(output.data());
  }
  state.SetItemsProcessed(state.iterations());
  sdk.EndSession();
}
BENCHMARK(BM_TranslateSentence3);

// Throughput is counted in UTF-8 bytes of the input for both ways, so that
// the two figures compare directly.
void BM_SimpleTransSentM(benchmark::State& state) {
  // The function pointers below point into this library, so it has to stay loaded until after the
  // last call, end().
  Library library(testing::BinFolder() / "SChineseTChinese" / "SChTChSDK.dll");
  auto start = library.Get<sdk::StartSessionFn>("StartSession");
  auto open = library.Get<sdk::OpenEngineFn>("OpenEngine");
  auto convert = library.Get<sdk::SimpleTransSentMFn>("SimpleTransSentM");
  auto end = library.Get<sdk::EndSessionFn>("EndSession");
  if (start(u"", u"", u"", u"") != 0 || open(kKey) != 0) {
    state.SkipWithError("cannot open the script library");
    return;
  }
  std::u16string text = ChineseText(static_cast<size_t>(state.range(0)));
  std::vector<char16_t> output(4096);
  for (auto _ : state) {
    if (convert(kKey, text.c_str(), output.data(), 4096, 0) != 0) {
      state.SkipWithError("conversion failed");
    }
    benchmark::DoNotOptimize(output.data());
  }
  // The text is converted to UTF-8 only after the loop, for its size: 64 Chinese characters of
  // three bytes each count as 192 bytes per pass.
  state.SetBytesProcessed(state.iterations() * ToUtf8(text).size());
  end();
}
BENCHMARK(BM_SimpleTransSentM)->Arg(1)->Arg(64)->Arg(4000);

void BM_OpenCCDirect(benchmark::State& state) {
  // Built once outside the loop, so loading the configuration and its dictionaries is not timed.
  // ChineseText gives the same text here as in BM_SimpleTransSentM for the same argument.
  opencc::SimpleConverter converter("s2tw.json");
  std::string text = ToUtf8(ChineseText(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(converter.Convert(text.data(), text.size()));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_OpenCCDirect)->Arg(1)->Arg(64)->Arg(4000);

// One search in an example-sentence file of state.range(0) pairs, for a
// sentence that is in none of them.
void BM_ExampleSentenceSearch(benchmark::State& state) {
  // One sentence more than the file needs: with 1000 pairs, sentences 1 to 1000 are written and
  // sentence 0 is kept back as the query.
  auto sentences = JapaneseCorpus(static_cast<size_t>(state.range(0)) + 1);
  // The section name in brackets is the one that Search is given below. Each line after it is a
  // sentence, a tab and a dummy translation.
  std::string file = "PELLAM EXAMPLE SENTENCES 1\n[Japanese to ChineseT]\n";
  for (size_t i = 1; i < sentences.size(); ++i) file += ToUtf8(sentences[i]) + "\tx\n";
  auto path = std::filesystem::temp_directory_path() / "bench.zdmjct";
  WriteFileAtomically(path, file);
  ExampleSentenceSearch search;
  int32_t result = 0;
  if (search.Open(ToUtf16(path.string()), &result) != 0) {
    state.SkipWithError("cannot open the examples");
    return;
  }
  std::u16string translation;
  int32_t score = 0;
  for (auto _ : state) {
    search.Search(u"Japanese to ChineseT", sentences[0], u"", &translation, &score);
    benchmark::DoNotOptimize(score);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExampleSentenceSearch)->Arg(1000)->Arg(20000);

}  // namespace
}  // namespace pellam::standins
