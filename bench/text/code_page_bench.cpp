// Decode and encode throughput of pellam::CodePage against the converter it is
// built on, called directly on the same 16 MB text: ICU for 936 and 1252,
// glibc iconv for 932. After the table, one line per pair gives the ratio
// ours / direct (the goal is at least 0.9).
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "platform/text/code_page.h"

namespace {

constexpr std::size_t kTextBytes = 16 << 20;

// Keep the 32 MB output buffers on the heap, reused from one iteration to the
// next: both sides then measure conversion, not the kernel's page faults.
const bool kHeapTuned = [] {
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

// Deterministic text of the code page's script: words of characters from
// `first`..`last` that the code page maps, separated by ASCII.
std::string MakeText(UINT number, char16_t first, char16_t last) {
  const pellam::CodePage& page = *pellam::CodePage::Find(number);
  // Best fit and substitution are both off, so Encode gives no result for a unit the code page
  // lacks; the loop below uses that as its filter.
  const pellam::CodePage::EncodeOptions exact{.best_fit = false,
                                              .policy = pellam::BadUnits::kRefuse};
  std::u16string text;
  std::uint32_t state = 12345;
  std::string bytes;
  while (bytes.size() < kTextBytes) {
    text.clear();
    for (int word = 0; word < 4096; ++word) {
      for (int i = 0; i < 6; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, and with the fixed seed each run gets the same
        // text.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat with short periods, hence the shift. The
        // remainder covers both ends of the range: for 1252 it picks from 0xFF - 0x20 + 1 = 224
        // values.
        const char16_t unit = static_cast<char16_t>(first + (state >> 8) % (last - first + 1));
        // An unmapped unit is skipped, not drawn again, so a word has anything from zero to six
        // characters.
        if (page.Encode(std::u16string_view(&unit, 1), exact)) text.push_back(unit);
      }
      text += word % 8 == 0 ? u". \r\n" : u" ";
    }
    // Each unit passed these same options on its own and the rest is ASCII, so the result can be
    // dereferenced.
    bytes += page.Encode(text, exact)->bytes;
  }
  // The last round usually overshoots. This trims to 16,777,216 bytes and may split a two-byte
  // character, so the decode below replaces bad units instead of refusing them.
  bytes.resize(kTextBytes);
  // Cut at a character boundary.
  return page.Encode(*page.Decode(bytes.substr(0, kTextBytes - 8), pellam::BadUnits::kReplace), {})
      ->bytes;
}

// One of the two names is set, and it picks the library the direct side calls. `text` starts empty
// until SampleFor fills it.
struct Sample {
  UINT number;
  const char* icu_name;  // nullptr: iconv
  const char* iconv_name;
  std::string bytes;
  std::u16string text;
};

// The first call builds the byte texts of all three samples, whichever index it gets; the UTF-16
// text follows per sample on first use. The benchmarks call this before their timing loop, so
// neither step is measured. `index` must be 0 to 2, as the registrations below ensure.
Sample& SampleFor(int index) {
  static Sample samples[] = {
      {936, "windows-936", nullptr, MakeText(936, 0x4E00, 0x9FA5), {}},
      {932, nullptr, "CP932", MakeText(932, 0x3041, 0x9FA0), {}},
      {1252, "windows-1252", nullptr, MakeText(1252, 0x0020, 0x00FF), {}},
  };
  Sample& s = samples[index];
  if (s.text.empty())
    s.text = *pellam::CodePage::Find(s.number)->Decode(s.bytes, pellam::BadUnits::kRefuse);
  return s;
}

// Decoding and encoding both count code page bytes, not UTF-16 bytes. The label, such as cp936, is
// part of the key that pairs a run with its counterpart.
void Report(benchmark::State& state, const Sample& s) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
  state.SetLabel("cp" + std::to_string(s.number));
}

void DecodeOurs(benchmark::State& state) {
  const Sample& s = SampleFor(static_cast<int>(state.range(0)));
  const pellam::CodePage& page = *pellam::CodePage::Find(s.number);
  for (auto _ : state) {
    auto text = page.Decode(s.bytes, pellam::BadUnits::kReplace);
    benchmark::DoNotOptimize(text->data());
  }
  Report(state, s);
}

void EncodeOurs(benchmark::State& state) {
  const Sample& s = SampleFor(static_cast<int>(state.range(0)));
  const pellam::CodePage& page = *pellam::CodePage::Find(s.number);
  for (auto _ : state) {
    auto bytes = page.Encode(s.text, {});
    benchmark::DoNotOptimize(bytes->bytes.data());
  }
  Report(state, s);
}

struct CloseConverter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

Converter OpenIcu(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &status));
  if (U_FAILURE(status)) throw std::runtime_error(name);
  return c;
}

struct CloseIconv {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Iconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, CloseIconv>;

// One whole-buffer iconv call; returns the bytes written.
std::size_t RunIconv(iconv_t cd, const char* in, std::size_t in_size, char* out,
                     std::size_t out_size) {
  // Null arguments put the descriptor back into its initial state, so nothing carries over from
  // the previous iteration.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in_ptr = const_cast<char*>(in);
  char* out_ptr = out;
  std::size_t in_left = in_size, out_left = out_size;
  iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  return out_size - out_left;
}

void DecodeDirect(benchmark::State& state) {
  const Sample& s = SampleFor(static_cast<int>(state.range(0)));
  if (s.icu_name != nullptr) {
    Converter c = OpenIcu(s.icu_name);
    for (auto _ : state) {
      // One unit per byte is enough, since no character of these code pages decodes to more units
      // than it has bytes.
      std::u16string text(s.bytes.size(), u'\0');
      UErrorCode status = U_ZERO_ERROR;
      // For 1252 the output fills the buffer exactly; ICU reports the lacking terminator as a
      // warning, not an error.
      const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(text.data()),
                                      static_cast<int32_t>(text.size()), s.bytes.data(),
                                      static_cast<int32_t>(s.bytes.size()), &status);
      text.resize(n);
      benchmark::DoNotOptimize(text.data());
    }
  } else {
    // The explicit LE form writes no byte order mark and matches char16_t on a little-endian
    // machine.
    Iconv cd(iconv_open("UTF-16LE", s.iconv_name));
    for (auto _ : state) {
      std::u16string text(s.bytes.size(), u'\0');
      const std::size_t n = RunIconv(cd.get(), s.bytes.data(), s.bytes.size(),
                                     reinterpret_cast<char*>(text.data()), text.size() * 2);
      text.resize(n / 2);
      benchmark::DoNotOptimize(text.data());
    }
  }
  Report(state, s);
}

void EncodeDirect(benchmark::State& state) {
  const Sample& s = SampleFor(static_cast<int>(state.range(0)));
  if (s.icu_name != nullptr) {
    Converter c = OpenIcu(s.icu_name);
    for (auto _ : state) {
      // These code pages need at most two bytes per unit, so the output fits.
      std::string bytes(s.text.size() * 2, '\0');
      UErrorCode status = U_ZERO_ERROR;
      const int32_t n = ucnv_fromUChars(c.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                                        reinterpret_cast<const UChar*>(s.text.data()),
                                        static_cast<int32_t>(s.text.size()), &status);
      bytes.resize(n);
      benchmark::DoNotOptimize(bytes.data());
    }
  } else {
    Iconv cd(iconv_open(s.iconv_name, "UTF-16LE"));
    for (auto _ : state) {
      std::string bytes(s.text.size() * 2, '\0');
      const std::size_t n = RunIconv(cd.get(), reinterpret_cast<const char*>(s.text.data()),
                                     s.text.size() * 2, bytes.data(), bytes.size());
      bytes.resize(n);
      benchmark::DoNotOptimize(bytes.data());
    }
  }
  Report(state, s);
}

// Side by side per code page: 0 = 936 (ICU), 1 = 932 (iconv), 2 = 1252 (ICU).
BENCHMARK(DecodeOurs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeDirect)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeOurs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeDirect)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The suffixes must match the function names above: DecodeOurs and DecodeDirect both leave
  // "Decode", which pairs them.
  return pellam::bench::RunWithRatios(argc, argv, "Ours", "Direct", "direct");
}
