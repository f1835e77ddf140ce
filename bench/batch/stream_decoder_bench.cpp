// Decoding a source in the 32 KiB chunks the batch translator reads: our
// TextStreamDecoder against ICU's converter (ucnv_toUnicode without flush,
// so it too keeps state across chunks) on the same 8 MB of text per code
// page, side by side; then a TextDoc loading a whole file the same way
// (decoding, line ends and the text window included). After the table one
// line per code page gives the ratio ours / ICU (the goal is at least 0.9).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "batch/documents/text_doc.h"
#include "bench/support/ratio_reporter.h"
#include "platform/text/code_page.h"
#include "platform/text/text_stream_decoder.h"

namespace {

constexpr std::size_t kTextBytes = 8 << 20;
constexpr std::size_t kChunk = pellam::batch::TextDoc::kChunkUnits;

// Keep the large buffers on the heap from one benchmark to the next: every
// side then measures decoding, not the kernel's page faults.
const bool kHeapTuned = [] {
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

struct Sample {
  UINT code_page;
  const char* icu_name;
  char16_t first, last;  // the script's characters the text is drawn from
};
constexpr Sample kSamples[] = {
    {932, "windows-932", 0x4E00, 0x9FA0}, {936, "windows-936", 0x4E00, 0x9FA0},
    {950, "windows-950", 0x4E00, 0x9FA0}, {65001, "UTF-8", 0x4E00, 0x9FA0},
    {1200, "UTF-16LE", 0x4E00, 0x9FA0},
};

// Words of characters the code page maps, separated by ASCII and CR LF.
const std::string& Text(int index) {
  static std::map<int, std::string> texts;
  auto it = texts.find(index);
  if (it != texts.end()) return it->second;
  const Sample& s = kSamples[index];
  const pellam::CodePage& page = *pellam::CodePage::Find(s.code_page);
  const pellam::CodePage::EncodeOptions exact{.best_fit = false,
                                              .policy = pellam::BadUnits::kRefuse};
  std::uint32_t state = 12345;
  std::string bytes;
  std::u16string word;
  while (bytes.size() < kTextBytes) {
    word.clear();
    while (word.size() < 8) {
      state = state * 1103515245 + 12345;
      const auto unit = static_cast<char16_t>(s.first + (state >> 8) % (s.last - s.first));
      if (page.Encode(std::u16string(1, unit), exact)) word.push_back(unit);
    }
    word += (state >> 4) % 8 == 0 ? u"\r\n" : u" ab, ";
    bytes += page.Encode(word, exact)->bytes;
  }
  return texts.emplace(index, std::move(bytes)).first->second;
}

void StreamDecoder(benchmark::State& state) {
  const Sample& s = kSamples[state.range(0)];
  const std::string& bytes = Text(static_cast<int>(state.range(0)));
  std::u16string out;
  out.reserve(bytes.size() + kChunk);
  for (auto _ : state) {
    pellam::TextStreamDecoder decoder(s.code_page);
    out.clear();
    for (std::size_t i = 0; i < bytes.size(); i += kChunk)
      decoder.Decode(std::string_view(bytes).substr(i, kChunk), false, out);
    decoder.Decode({}, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(s.icu_name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

void IcuConverter(benchmark::State& state) {
  const Sample& s = kSamples[state.range(0)];
  const std::string& bytes = Text(static_cast<int>(state.range(0)));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(s.icu_name, &status));
  if (U_FAILURE(status)) throw std::runtime_error(s.icu_name);
  std::u16string out(bytes.size() + kChunk, u'\0');
  for (auto _ : state) {
    ucnv_reset(converter.get());
    UChar* target = reinterpret_cast<UChar*>(out.data());
    UChar* const target_end = target + out.size();
    for (std::size_t i = 0; i < bytes.size(); i += kChunk) {
      const char* source = bytes.data() + i;
      const char* const source_end = source + std::min(kChunk, bytes.size() - i);
      status = U_ZERO_ERROR;
      ucnv_toUnicode(converter.get(), &target, target_end, &source, source_end, nullptr, false,
                     &status);
    }
    const char* none = bytes.data() + bytes.size();
    ucnv_toUnicode(converter.get(), &target, target_end, &none, none, nullptr, true, &status);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(s.icu_name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void TextDocLoad(benchmark::State& state) {
  const Sample& s = kSamples[state.range(0)];
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("stream_decoder_bench_" + std::to_string(s.code_page));
  std::ofstream(path, std::ios::binary) << Text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pellam::batch::TextDoc doc(path, nullptr, std::to_string(s.code_page));
    doc.Open("rb", pellam::batch::DocumentKind::kText);
    doc.LoadMore(0);
    while (!doc.end_of_input()) doc.LoadMore(doc.text_window().size());
    benchmark::DoNotOptimize(doc.text_window().data());
  }
  std::filesystem::remove(path);
  state.SetLabel(s.icu_name);
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * Text(static_cast<int>(state.range(0))).size()));
}

constexpr int kLastSample = static_cast<int>(std::size(kSamples)) - 1;
BENCHMARK(StreamDecoder)->DenseRange(0, kLastSample)->Unit(benchmark::kMillisecond);
BENCHMARK(IcuConverter)->DenseRange(0, kLastSample)->Unit(benchmark::kMillisecond);
BENCHMARK(TextDocLoad)->DenseRange(0, kLastSample)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return pellam::bench::RunWithRatios(argc, argv, "StreamDecoder", "IcuConverter", "ICU");
}
