// The SGML tokenizer over real HTML pages (the Debian reference manual,
// package debian-reference-en) against a full HTML5 parse of the same pages
// by libgumbo, in one run. Throughput counts the pages' UTF-8 bytes for both.
// The tokenizer is fed one character per upstream token and in pieces of
// 4096, as the markup chain's head producer hands on a client's text in runs,
// to show the source's share.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/markup/string_token_source.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

struct Pages {
  std::vector<std::string> utf8;
  std::vector<std::u16string> utf16;
  std::int64_t bytes = 0;
};

const Pages& LoadPages() {
  static const Pages pages = [] {
    Pages loaded;
    const std::filesystem::path folder = "/usr/share/debian-reference";
    if (!std::filesystem::is_directory(folder)) return loaded;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".en.html")) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      std::ifstream file(path, std::ios::binary);
      std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      loaded.bytes += static_cast<std::int64_t>(bytes.size());
      loaded.utf16.push_back(ToUtf16(bytes));
      loaded.utf8.push_back(std::move(bytes));
    }
    return loaded;
  }();
  return pages;
}

void BM_SGMLTokenizer(benchmark::State& state) {
  const Pages& pages = LoadPages();
  if (pages.utf8.empty()) {
    state.SkipWithError("install debian-reference-en for the pages");
    return;
  }
  SGMLMarkupTags tags;
  MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", nullptr, nullptr);
  std::int64_t tokens = 0;
  for (auto _ : state) {
    for (const std::u16string& page : pages.utf16) {
      TokenAllocator allocator;
      TokenTextStore store;
      StringTokenSource source(page, &allocator, &store, static_cast<std::size_t>(state.range(0)));
      SGMLTokenizer tokenizer(&source, &tags, &allocator, &store);
      while (TypeOf(tokenizer.Produce()) != token_type::kEOF) ++tokens;
    }
  }
  state.SetBytesProcessed(state.iterations() * pages.bytes);
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SGMLTokenizer)->Arg(1)->Arg(4096)->Unit(benchmark::kMillisecond);

// Many "<" whose tags only fail far ahead (at a "--", or at a line feed in
// quotes that each start opens afresh): each attempt would otherwise read to
// the failure again.
void BM_SGMLTokenizerHopelessTags(benchmark::State& state) {
  std::u16string text;
  while (text.size() < 1000000) {
    std::u16string block;
    for (int i = 0; i < 20000; ++i) block += state.range(0) == 0 ? u"<b " : u"<x\"<y\"";
    text += block + u"--\n>\n";
  }
  SGMLMarkupTags tags;
  MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", nullptr, nullptr);
  for (auto _ : state) {
    TokenAllocator allocator;
    TokenTextStore store;
    StringTokenSource source(text, &allocator, &store, 4096);
    SGMLTokenizer tokenizer(&source, &tags, &allocator, &store);
    while (TypeOf(tokenizer.Produce()) != token_type::kEOF) {
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SGMLTokenizerHopelessTags)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GumboParse(benchmark::State& state) {
  const Pages& pages = LoadPages();
  if (pages.utf8.empty()) {
    state.SkipWithError("install debian-reference-en for the pages");
    return;
  }
  for (auto _ : state) {
    for (const std::string& page : pages.utf8) {
      GumboOutput* output =
          gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
      benchmark::DoNotOptimize(output->root);
      gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
  }
  state.SetBytesProcessed(state.iterations() * pages.bytes);
}
BENCHMARK(BM_GumboParse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellam::chain
