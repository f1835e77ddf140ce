// Old user-data files read and converted (OldDataFile::Parse, then
// ConvertOldData into the engines' lexicon text) against glibc iconv
// converting the same Shift-JIS text bytes to UTF-16 in one call, side by
// side in one run with the repetitions interleaved. Both sides count the
// file's entries and its text bytes; the last line gives the ratio ours /
// iconv (the goal is at least 0.3).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "platform/text/code_page.h"
#include "standins/old_versions/old_data_conversion.h"

namespace {

using pellam::standins::OldDataEntry;
using pellam::standins::OldDataFile;
using pellam::standins::OldDataKind;

constexpr int kEntries = 20000;

struct Sample {
  std::vector<uint8_t> file;  // the old file
  std::string text;           // its texts' Shift-JIS bytes, one after another
};

const Sample& TheSample() {
  static const Sample sample = [] {
    OldDataFile file;
    file.kind = OldDataKind::kJapaneseEnglishDictionary;
    const std::u16string kanji = u"日本語辞書翻訳単語例文変換";
    for (int i = 0; i < kEntries; ++i) {
      std::u16string headword;
      for (int k = 0; k < 3 + i % 4; ++k) headword += kanji[(i + k * 7) % kanji.size()];
      const std::u16string number = pellam::ToUtf16(std::to_string(i));
      file.entries.push_back({headword + number, u"にほんご" + number,
                              u"translation number " + number, OldDataFile::kNounPos});
    }
    Sample s;
    s.file = file.Serialize();
    const pellam::CodePage& page = *pellam::CodePage::Find(932);
    for (const OldDataEntry& entry : file.entries) {
      for (const auto* field : {&entry.headword, &entry.reading, &entry.translation}) {
        s.text += page.Encode(*field, {})->bytes;
      }
    }
    return s;
  }();
  return sample;
}

void Report(benchmark::State& state, const Sample& s) {
  state.SetItemsProcessed(state.iterations() * kEntries);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.text.size()));
}

void BM_OldEntries_Ours(benchmark::State& state) {
  const Sample& s = TheSample();
  for (auto _ : state) {
    const OldDataFile file = OldDataFile::Parse(s.file);
    const auto converted = pellam::standins::ConvertOldData(file, [](std::u16string_view) {});
    benchmark::DoNotOptimize(converted.text.data());
  }
  Report(state, s);
}

struct CloseIconv {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};

void BM_OldEntries_Iconv(benchmark::State& state) {
  const Sample& s = TheSample();
  std::unique_ptr<std::remove_pointer_t<iconv_t>, CloseIconv> cd(iconv_open("UTF-16LE", "CP932"));
  std::string out(s.text.size() * 2, '\0');
  for (auto _ : state) {
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(s.text.data());
    size_t in_left = s.text.size();
    char* out_ptr = out.data();
    size_t out_left = out.size();
    iconv(cd.get(), &in, &in_left, &out_ptr, &out_left);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, s);
}

void Configure(benchmark::internal::Benchmark* b) {
  b->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OldEntries_Ours)->Apply(Configure);
BENCHMARK(BM_OldEntries_Iconv)->Apply(Configure);

}  // namespace

int main(int argc, char** argv) {
  // The two sides take turns, so that a busy moment of the machine falls on both.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  return pellam::bench::RunWithRatios(static_cast<int>(args.size()), args.data(), "_Ours", "_Iconv",
                                      "iconv");
}
