// Conversion throughput of CharsetMapper2SJIS (SetText with the code page,
// then Read of the whole text) against glibc iconv converting the same 16 MB
// of EUC-JP and ISO-2022-JP to CP932. After the table, one line per encoding
// gives the ratio ours / iconv (the goal is at least 0.9).
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "framework/codes/charset_mapper_2sjis.h"

namespace {

constexpr std::size_t kTextBytes = 16 << 20;

// Keep the 16 MB buffers on the heap, reused from one iteration to the next:
// both sides then measure conversion, not the kernel's page faults.
const bool kHeapTuned = [] {
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

// Deterministic Japanese text from the kanji rows 0x30 to 0x4E of JIS X 0208
// (every cell assigned): words of six characters between ASCII blanks and line ends.
// Seven-bit JIS switches to kanji and back around each word.
std::string MakeText(bool seven_bit) {
  std::string bytes;
  bytes.reserve(kTextBytes + 64);
  std::uint32_t state = 12345;
  for (int word = 0; bytes.size() < kTextBytes; ++word) {
    if (seven_bit) bytes += "\x1B$B";
    for (int i = 0; i < 6; ++i) {
      state = state * 1664525u + 1013904223u;
      const unsigned row = 0x30 + (state >> 8) % 0x1F;
      const unsigned cell = 0x21 + (state >> 16) % 0x5E;
      const unsigned char high = seven_bit ? 0 : 0x80;
      bytes += static_cast<char>(row | high);
      bytes += static_cast<char>(cell | high);
    }
    if (seven_bit) bytes += "\x1B(B";
    bytes += word % 8 == 7 ? ". \r\n" : " ";
  }
  return bytes;
}

struct Sample {
  UINT code_page;
  const char* iconv_name;
  std::string bytes;
};

const Sample& SampleFor(int index) {
  static const Sample samples[] = {
      {51932, "EUC-JP", MakeText(false)},
      {50220, "ISO-2022-JP", MakeText(true)},
  };
  return samples[index];
}

void Report(benchmark::State& state, const Sample& s) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
  state.SetLabel(s.iconv_name);
}

void Ours(benchmark::State& state) {
  const Sample& s = SampleFor(static_cast<int>(state.range(0)));
  std::string out(s.bytes.size(), '\0');
  for (auto _ : state) {
    pellam::framework::CharsetMapper2SJIS mapper;
    mapper.SetText(s.bytes, s.code_page);
    benchmark::DoNotOptimize(mapper.Read(out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  Report(state, s);
}

struct CloseIconv {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};

void Iconv(benchmark::State& state) {
  const Sample& s = SampleFor(static_cast<int>(state.range(0)));
  std::unique_ptr<std::remove_pointer_t<iconv_t>, CloseIconv> cd(iconv_open("CP932", s.iconv_name));
  std::string out(s.bytes.size() * 2, '\0');
  for (auto _ : state) {
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(s.bytes.data());
    char* to = out.data();
    std::size_t in_left = s.bytes.size(), out_left = out.size();
    iconv(cd.get(), &in, &in_left, &to, &out_left);
    if (in_left != 0) state.SkipWithError("iconv stopped early");
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
  Report(state, s);
}

// 0 = EUC-JP, 1 = ISO-2022-JP; each pair runs back to back, so that a busy
// machine slows both sides alike.
BENCHMARK(Ours)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Iconv)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Iconv)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return pellam::bench::RunWithRatios(argc, argv, "Ours", "Iconv", "iconv");
}
