// The markup chain alone (stand-in engine stages that upper-case the words,
// engine/testing/upper_case_chain.h) over pages 1, 4 and 16 times a base
// page, and over 1,000, 4,000 and 16,000 nested SPANs with a sentence in
// each: time per input character should stay the same along each row; and
// once over a page of 50 million characters. The counter
// "peak_bytes_per_char" is the most heap the run held above what was held
// before it, per input character (the sink keeps nothing); "whole" is 1 when
// the chain wrote as many characters as it read (the upper-casing keeps
// every length). BM_MarkupChainFancy writes the 16-times page to a fancy
// sink instead, with each sentence's word arrays, and counts the heap
// allocations per input character ("allocations_per_char").
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/testing/fake_sources.h"
#include "engine/testing/upper_case_chain.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/safearray.h"

namespace {

std::atomic<std::int64_t> live_bytes{0};
std::atomic<std::int64_t> peak_bytes{0};
std::atomic<std::int64_t> allocations{0};

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  allocations.fetch_add(1, std::memory_order_relaxed);
  const std::int64_t now =
      live_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block))) +
      static_cast<std::int64_t>(malloc_usable_size(block));
  std::int64_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return block;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* block) noexcept {
  Release(block);
}
void operator delete[](void* block) noexcept {
  Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Release(block);
}

namespace pellam::chain {
namespace {

// Counts what the chain writes and keeps none of it.
class CountingSink final : public ComObject<CountingSink, DispatchImpl<ITranslationSink>> {
 public:
  HRESULT WriteCharacters(BSTR data) override {
    written += BstrView(data).size();
    return S_OK;
  }
  std::size_t written = 0;
};

// Counts what the chain writes, with the words of each sentence, and keeps
// none of it.
class CountingFancySink final
    : public ComObject<CountingFancySink, DispatchImpl<IFancyTranslationSink>> {
 public:
  HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                        VARIANT, VARIANT target_entries, LONG, BSTR text) override {
    written += BstrView(text).size();
    LONG last = -1;  // the arrays' lower bound is 0
    if (target_entries.vt != VT_EMPTY) SafeArrayGetUBound(target_entries.parray, 1, &last);
    words += static_cast<std::size_t>(last + 1);
    return S_OK;
  }
  std::size_t written = 0;
  std::size_t words = 0;
};

// About 64 KB of paragraphs, lists, links and inline markup.
std::u16string BasePage() {
  std::u16string body;
  for (int i = 0; body.size() < 64 * 1024; ++i) {
    const std::u16string n = std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    body += u"<H2>Section " + n +
            u"</H2>\n<P>The <EM>quick</EM> brown fox jumps over the "
            u"<A HREF=\"page" +
            n +
            u".html\">lazy dog</A>. It was <STRONG>not</STRONG> amused &amp; "
            u"left.</P>\n<UL><LI>One item.<LI>Another <CODE>item</CODE>.</UL>\n";
  }
  return u"<HTML><HEAD><TITLE>Page</TITLE></HEAD><BODY>\n" + body + u"</BODY></HTML>\n";
}

std::u16string NestedPage(int depth) {
  std::u16string page = u"<HTML><BODY><P>";
  for (int i = 0; i < depth; ++i) page += u"<SPAN>Line " + std::u16string(1, u'a' + i % 26) + u". ";
  page += u"The end.";
  for (int i = 0; i < depth; ++i) page += u"</SPAN>";
  return page + u"</P></BODY></HTML>\n";
}

void Translate(benchmark::State& state, const std::u16string& page) {
  std::int64_t peak_above = 0;
  bool whole = true;
  for (auto _ : state) {
    const std::int64_t before = live_bytes.load();
    peak_bytes.store(before);
    auto source = testing::ChunkSource::Split(page, 65536);
    auto sink = MakeComObject<CountingSink>();
    testing::UpperCaseChainHelper helper(source->Identity(), sink->Identity(), u"");
    helper.Run();
    whole = whole && sink->written == page.size();
    peak_above = std::max(peak_above, peak_bytes.load() - before);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
  state.counters["chars"] = static_cast<double>(page.size());
  state.counters["whole"] = whole ? 1 : 0;
  state.counters["peak_bytes_per_char"] =
      static_cast<double>(peak_above) / static_cast<double>(page.size());
}

void BM_MarkupChainSize(benchmark::State& state) {
  static const std::u16string base = BasePage();
  std::u16string page;
  for (std::int64_t i = 0; i < state.range(0); ++i) page += base;
  Translate(state, page);
}
BENCHMARK(BM_MarkupChainSize)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkupChainSize)->Arg(760)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MarkupChainFancy(benchmark::State& state) {
  static const std::u16string base = BasePage();
  std::u16string page;
  for (std::int64_t i = 0; i < state.range(0); ++i) page += base;
  std::int64_t allocated = 0;
  std::size_t words = 0;
  for (auto _ : state) {
    auto source = testing::ChunkSource::Split(page, 65536);
    auto sink = MakeComObject<CountingFancySink>();
    const std::int64_t before = allocations.load();
    {
      testing::UpperCaseChainHelper helper(source->Identity(), sink->Identity(), u"");
      helper.Run();
    }
    allocated += allocations.load() - before;
    words = sink->words;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
  state.counters["words"] = static_cast<double>(words);
  state.counters["allocations_per_char"] = static_cast<double>(allocated) /
                                           static_cast<double>(state.iterations()) /
                                           static_cast<double>(page.size());
}
BENCHMARK(BM_MarkupChainFancy)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_MarkupChainNesting(benchmark::State& state) {
  Translate(state, NestedPage(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MarkupChainNesting)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellam::chain
