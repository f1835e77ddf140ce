// Sentence-end finding over generated English and Japanese text: the
// system's rule through SentenceGrabber (sentences as text, and ends only)
// and SentenceEndInString alone, next to ICU's sentence BreakIterator over
// the same text. Throughput counts UTF-16 bytes.
#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/chain/eof_exception.h"
#include "engine/chain/input_char_stream_from_string.h"
#include "engine/chain/sentence_end_in_string.h"
#include "engine/chain/sentence_grabber.h"

namespace {

using pellam::chain::SentenceEndInString;
using pellam::chain::SentenceGrabber;
using pellam::chain::SentenceLexer::EOFException;
using pellam::chain::SentenceLexer::InputCharStreamFromString;

// A lower bound: the generators below add whole sentences until the size reaches it, so each text
// ends a little past 1,048,576 UTF-16 units, at a sentence end.
constexpr std::size_t kTextSize = 1 << 20;  // characters

// Several entries hold periods inside or at the end of a word, such as 3.14, U.S.A. and e.g., so a
// period by itself does not mark a sentence end in this text.
std::u16string EnglishText() {
  const std::vector<std::u16string> words = {
      u"the",     u"translation",    u"engine", u"reads",      u"each",       u"sentence",
      u"and",     u"writes",         u"a",      u"result",     u"quickly",    u"file",
      u"style",   u"with",           u"user",   u"dictionary", u"entries",    u"before",
      u"after",   u"markup",         u"of",     u"Tokyo",      u"Smith",      u"e.g.",
      u"3.14",    u"1,000",          u"U.S.A.", u"fig. 3",     u"5 p.m. EST", u"\u201Cquoted\u201D",
      u"(aside)", u"bob@example.com"};
  // Entries are drawn with equal chance, so listing the period twice makes it end about two
  // sentences in six.
  const std::vector<std::u16string> ends = {u". ", u". ", u"? ", u"! ", u".\n\n", u".\u201D "};
  // The fixed seed, with plain remainders instead of a library distribution, gives the same text
  // on every run, so results can be compared between runs.
  std::mt19937 random(42);
  std::u16string text;
  while (text.size() < kTextSize) {
    // 6 to 23 words follow the opening "This", since the remainder runs from 0 to 17.
    std::size_t length = 6 + random() % 18;
    std::u16string sentence = u"This";
    for (std::size_t i = 0; i < length; ++i) sentence += u" " + words[random() % words.size()];
    text += sentence + ends[random() % ends.size()];
  }
  return text;
}

// Words are joined without spaces, so sentence ends have to be found from the punctuation alone;
// one ending puts a closing bracket after the full stop.
std::u16string JapaneseText() {
  const std::vector<std::u16string> words = {
      u"翻訳",   u"エンジン", u"は",     u"文",       u"を",   u"一つずつ", u"読み", u"、",
      u"辞書",   u"の",       u"語",     u"で",       u"結果", u"書きます", u"東京", u"ファイル",
      u"「本」", u"（注）",   u"ＰＤＦ", u"３．１４", u"が",   u"に"};
  const std::vector<std::u16string> ends = {u"。", u"。", u"！", u"？", u"。」", u"。\n"};
  std::mt19937 random(7);
  std::u16string text;
  while (text.size() < kTextSize) {
    std::size_t length = 8 + random() % 20;
    for (std::size_t i = 0; i < length; ++i) text += words[random() % words.size()];
    text += ends[random() % ends.size()];
  }
  return text;
}

// The first call builds both texts, whichever is asked for. They then live until the program ends,
// so callers may hold references and views into them.
const std::u16string& Text(int which) {
  static const std::u16string english = EnglishText();
  static const std::u16string japanese = JapaneseText();
  return which == 0 ? english : japanese;
}

// The factor 2 turns UTF-16 units into bytes. The sentence count is that of one pass over the
// text, not a sum over iterations, so the counters of the different finders can be compared
// directly.
void Finish(benchmark::State& state, const std::u16string& text, std::size_t sentences) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
  state.counters["sentences"] = static_cast<double>(sentences);
  state.SetLabel(state.range(0) == 0 ? "English" : "Japanese");
}

// Cuts the whole text with `cut`, one sentence per call, as a client's
// text is cut.
template <typename Cut>
void RunGrabber(benchmark::State& state, Cut cut) {
  const std::u16string& text = Text(static_cast<int>(state.range(0)));
  std::size_t sentences = 0;
  for (auto _ : state) {
    // Copying the text into the stream is left out, as ICU reads it in place.
    state.PauseTiming();
    // Cutting uses up the stream, so each pass needs a new one.
    InputCharStreamFromString stream(text);
    state.ResumeTiming();
    SentenceGrabber grabber;
    sentences = 0;
    try {
      // The exception at the end of the text is the only way out of this loop. It leaves before
      // the increment, so the call that finds no more text is not counted.
      for (;;) {
        benchmark::DoNotOptimize(cut(grabber, stream));
        ++sentences;
      }
    } catch (const EOFException&) {
    }
  }
  Finish(state, text, sentences);
}

// Sentences as text, as the sentence loop takes them.
void BM_SentenceGrabber(benchmark::State& state) {
  RunGrabber(state, [](SentenceGrabber& grabber, InputCharStreamFromString& stream) {
    return grabber.GrabNextSentence(stream);
  });
}

// Ends only, as a client asking for sentence ends gets them.
void BM_SentenceGrabberEnds(benchmark::State& state) {
  RunGrabber(state, [](SentenceGrabber& grabber, InputCharStreamFromString& stream) {
    return grabber.MeasureNextSentence(stream);
  });
}

void BM_SentenceEndInString(benchmark::State& state) {
  const std::u16string& text = Text(static_cast<int>(state.range(0)));
  std::size_t sentences = 0;
  for (auto _ : state) {
    sentences = 0;
    // Each result is used as a length from the window's start and moves the next window there, so
    // it must be above zero for the loop to end. Near the end of the text substr shortens the
    // window to what is left.
    for (std::size_t pos = 0; pos < text.size(); ++sentences) {
      std::u16string_view window = std::u16string_view(text).substr(pos, SentenceGrabber::kWindow);
      pos += SentenceEndInString(window);
    }
  }
  Finish(state, text, sentences);
}

void BM_IcuSentenceBreakIterator(benchmark::State& state) {
  const std::u16string& text = Text(static_cast<int>(state.range(0)));
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = state.range(0) == 0 ? icu::Locale::getEnglish() : icu::Locale::getJapanese();
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createSentenceInstance(locale, status));
  if (U_FAILURE(status)) {
    state.SkipWithError("no ICU sentence break iterator");
    return;
  }
  // This constructor makes a read-only alias of the buffer instead of a copy, so the text must
  // outlive it. The false says that the buffer is not declared to be NUL-terminated.
  icu::UnicodeString unicode(false, text.data(), static_cast<int32_t>(text.size()));
  std::size_t sentences = 0;
  for (auto _ : state) {
    // Setting the text again puts the iterator back at the start; without it, later passes would
    // begin at the end and count nothing.
    breaks->setText(unicode);
    sentences = 0;
    // next() moves past the boundary at 0 before returning, so each value is the end of a sentence
    // and the count needs no correction.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
      ++sentences;
    }
  }
  Finish(state, text, sentences);
}

// Argument 0 selects the English text and 1 the Japanese one.
BENCHMARK(BM_SentenceGrabber)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SentenceGrabberEnds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SentenceEndInString)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuSentenceBreakIterator)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
