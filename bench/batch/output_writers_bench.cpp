// Writing a fixed list of translated sentences, side by side in one run:
// - BM_Tmx_Writer: the TMX writer's header, units and closing lines through
//   an output document (UTF-16 with a byte-order mark, CR LF line ends), a
//   request's units appended at a time, written out every 32 requests;
// - BM_Workspace_Writer: workspace parts of the default line limit, each a
//   compound file of seven streams committed through a temporary file and
//   rename;
// - BM_*_PlainUtf16: the same texts (source and translation of each
//   sentence) as plain UTF-16, one fwrite per sentence.
// Bytes counted are the sentences' texts in UTF-16, the same on both sides,
// so the ratio compares the time to write the same sentences (goal at
// least 0.5). Repetitions are interleaved; the last lines give the ratios
// of the medians. Files go to the temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/documents/text_doc.h"
#include "batch/documents/tmx_writer.h"
#include "batch/documents/workspace_part_writer.h"
#include "bench/support/ratio_reporter.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kSentences = 40000;
constexpr std::size_t kRequestSentences = 40;
constexpr std::size_t kRequestsPerFlush = 32;

// Japanese sources and Chinese translations of 8 to 40 characters, each with
// a few word records, the same every run.
const std::vector<TranslatedSentence>& Sentences() {
  static const std::vector<TranslatedSentence> sentences = [] {
    std::vector<TranslatedSentence> list;
    std::uint32_t state = 2026;
    const auto next = [&state](std::uint32_t range) {
      state = state * 1103515245 + 12345;
      return (state >> 8) % range;
    };
    for (std::size_t i = 0; i < kSentences; ++i) {
      TranslatedSentence s;
      const std::size_t source_length = 8 + next(32);
      for (std::size_t c = 0; c + 1 < source_length; ++c)
        s.source += static_cast<char16_t>(0x3041 + next(0x56));
      s.source += u"。";
      const std::size_t target_length = 6 + next(30);
      for (std::size_t c = 0; c + 1 < target_length; ++c)
        s.translation += static_cast<char16_t>(0x4E00 + next(0x5000));
      s.translation += u"。";
      for (int w = 0, words = 2 + static_cast<int>(next(4)); w < words; ++w) {
        const auto start =
            static_cast<std::int32_t>(next(static_cast<std::uint32_t>(source_length) - 2));
        const auto target =
            static_cast<std::int32_t>(next(static_cast<std::uint32_t>(target_length) - 2));
        s.words.emplace_back(std::vector<engine::TextRange>{{start, 2}},
                             std::vector<engine::TextRange>{{target, 2}},
                             engine::WordAttributes{static_cast<std::int32_t>(next(5)), 2, 1, 1});
      }
      list.push_back(std::move(s));
    }
    return list;
  }();
  return sentences;
}

std::int64_t TextBytes() {
  std::int64_t bytes = 0;
  for (const TranslatedSentence& s : Sentences())
    bytes += static_cast<std::int64_t>(2 * (s.source.size() + s.translation.size()));
  return bytes;
}

fs::path Scratch(const char* name) {
  return fs::temp_directory_path() /
         (std::string("output_writers_bench_") + name + "_" + std::to_string(::getpid()));
}

void Count(benchmark::State& state, std::int64_t file_bytes) {
  state.SetBytesProcessed(state.iterations() * TextBytes());
  state.counters["file_bytes"] = static_cast<double>(file_bytes);
}

void BM_Tmx_Writer(benchmark::State& state) {
  const std::vector<TranslatedSentence>& sentences = Sentences();
  const fs::path path = Scratch("tmx");
  std::vector<std::vector<TranslatedSentence>> requests;
  for (std::size_t i = 0; i < sentences.size(); i += kRequestSentences)
    requests.emplace_back(sentences.begin() + static_cast<std::ptrdiff_t>(i),
                          sentences.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                  i + kRequestSentences, sentences.size())));
  std::int64_t file_bytes = 0;
  for (auto _ : state) {
    TextDoc output(path, FilePtr(std::fopen(path.c_str(), "wb")), "1200");
    output.set_kind(DocumentKind::kTmx);
    const TmxWriter writer(u"Japanese", u"ChineseT");
    output.AppendTranslatedText(writer.Header(std::time(nullptr)), false);
    for (std::size_t r = 0; r < requests.size(); ++r) {
      output.AppendTranslatedText(writer.Units(requests[r]), false);
      if ((r + 1) % kRequestsPerFlush == 0) output.FlushText();
    }
    output.AppendTranslatedText(TmxWriter::kClosing, false);
    output.FlushText();
    output.Close();
  }
  file_bytes = static_cast<std::int64_t>(fs::file_size(path));
  fs::remove(path);
  Count(state, file_bytes);
}

void BM_Workspace_Writer(benchmark::State& state) {
  const std::vector<TranslatedSentence>& sentences = Sentences();
  const fs::path folder = Scratch("workspace");
  fs::create_directories(folder);
  std::vector<std::vector<TranslatedSentence>> parts;
  for (std::size_t i = 0; i < sentences.size(); i += AppDoc::kDefaultPartLines)
    parts.emplace_back(sentences.begin() + static_cast<std::ptrdiff_t>(i),
                       sentences.begin() + static_cast<std::ptrdiff_t>(std::min(
                                               i + AppDoc::kDefaultPartLines, sentences.size())));
  // Records of the size an engine gives (names and a style of some 700 bytes).
  WorkspacePartWriter::EngineRecords records;
  records.engine_info3.assign(800, 1);
  records.engine_info.assign(760, 2);
  records.dictionary_names = WorkspacePartWriter::DictionaryNamesRecord(
      {u"file:///_PellamUser.zdmjct", u"file:///User.zdujct"});
  std::int64_t file_bytes = 0;
  for (auto _ : state) {
    WorkspacePartWriter writer([&records] { return records; });
    for (std::size_t p = 0; p < parts.size(); ++p)
      writer.Write(parts[p], folder / ("part-" + std::to_string(p) + ".peldoc"));
  }
  for (const auto& entry : fs::directory_iterator(folder))
    file_bytes += static_cast<std::int64_t>(entry.file_size());
  fs::remove_all(folder);
  Count(state, file_bytes);
}

void PlainUtf16(benchmark::State& state, const char* name) {
  const fs::path path = Scratch(name);
  std::vector<std::u16string> texts;
  for (const TranslatedSentence& s : Sentences()) texts.push_back(s.source + s.translation);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (const std::u16string& text : texts)
      std::fwrite(text.data(), sizeof(char16_t), text.size(), file);
    std::fclose(file);
  }
  const auto file_bytes = static_cast<std::int64_t>(fs::file_size(path));
  fs::remove(path);
  Count(state, file_bytes);
}

void BM_Tmx_PlainUtf16(benchmark::State& state) {
  PlainUtf16(state, "plain_tmx");
}
void BM_Workspace_PlainUtf16(benchmark::State& state) {
  PlainUtf16(state, "plain_workspace");
}

void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();
}

BENCHMARK(BM_Tmx_Writer)->Apply(Configure);
BENCHMARK(BM_Tmx_PlainUtf16)->Apply(Configure);
BENCHMARK(BM_Workspace_Writer)->Apply(Configure);
BENCHMARK(BM_Workspace_PlainUtf16)->Apply(Configure);

}  // namespace
}  // namespace pellam::batch

int main(int argc, char** argv) {
  return pellam::bench::RunInterleavedWithRatios(argc, argv, "_Writer", "_PlainUtf16",
                                                 "plain UTF-16");
}
