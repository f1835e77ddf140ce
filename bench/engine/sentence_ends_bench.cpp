// Cutting text into sentences without translating it, as FindNextEndsTimed
// does: characters per second of an HTML page read under an HTML style (a
// fresh markup chain per sentence) against the same page read as plain text.
#include <benchmark/benchmark.h>

#include <string>

#include "common/testing/fake_preferences.h"
#include "engine/chain/eof_exception.h"
#include "engine/chain/input_char_stream_from_string.h"
#include "engine/server/markup/cxx_sentence_grabber.h"

namespace pellam::engine {
namespace {

const std::u16string& Page() {
  static const std::u16string page = [] {
    std::u16string text = u"<HTML><BODY>\n";
    for (int i = 0; i < 100; ++i) {
      text +=
          u"<P>The <EM>first</EM> sentence &amp; its <A HREF=\"x.html\" TITLE=\"t\">link</A>."
          u" A second one, with <CODE>code &lt; here</CODE> inside. A third.</P>\n";
    }
    return text + u"</BODY></HTML>\n";
  }();
  return page;
}

void CutPage(benchmark::State& state, bool html) {
  auto preferences = MakeComObject<testing::FakePreferences>();
  preferences->values[u"HTML"] = html ? u"1" : u"0";
  IDispatch* style = static_cast<ITranslationPreferences2*>(preferences.Get());
  std::size_t sentences = 0;
  for (auto _ : state) {
    CxXSentenceGrabber grabber(style, nullptr);
    chain::SentenceLexer::InputCharStreamFromString stream(Page());
    try {
      for (;;) {
        benchmark::DoNotOptimize(grabber.GrabNextSentence(stream));
        ++sentences;
      }
    } catch (const chain::SentenceLexer::EOFException&) {
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page().size() * 2));
  state.counters["sentences"] =
      benchmark::Counter(static_cast<double>(sentences), benchmark::Counter::kIsRate);
}

void BM_SentenceEndsHtml(benchmark::State& state) {
  CutPage(state, true);
}
void BM_SentenceEndsPlain(benchmark::State& state) {
  CutPage(state, false);
}

BENCHMARK(BM_SentenceEndsHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SentenceEndsPlain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellam::engine
