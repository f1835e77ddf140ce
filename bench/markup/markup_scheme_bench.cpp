// Loading the built-in HTML markup scheme: a full read (scanner and loader)
// and a cache hit, which every sentence-end search pays.
#include <benchmark/benchmark.h>

#include "engine/chain/markup/builtin_markup_schemes.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"

namespace pellam::chain {
namespace {

void BM_ReadBuiltinScheme(benchmark::State& state) {
  for (auto _ : state) {
    MarkupSchemeCache cache;  // empty: every load reads the text
    SGMLMarkupTags scheme;
    MarkupSchemeLoader(cache).Load(scheme, "builtin://HTMLMarkup", nullptr, nullptr);
    benchmark::DoNotOptimize(scheme.Tables().tags.size());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(FindBuiltinMarkupScheme("HTMLMARKUP")->size()));
}
BENCHMARK(BM_ReadBuiltinScheme);

void BM_LoadBuiltinSchemeFromCache(benchmark::State& state) {
  MarkupSchemeCache cache;
  {
    SGMLMarkupTags warm;
    MarkupSchemeLoader(cache).Load(warm, "builtin://HTMLMarkup", nullptr, nullptr);
  }
  for (auto _ : state) {
    SGMLMarkupTags scheme;
    MarkupSchemeLoader(cache).Load(scheme, "builtin://HTMLMarkup", nullptr, nullptr);
    benchmark::DoNotOptimize(scheme.Tables().tags.size());
  }
}
BENCHMARK(BM_LoadBuiltinSchemeFromCache);

}  // namespace
}  // namespace pellam::chain
