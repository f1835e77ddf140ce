/*
 * Prints the usual benchmark table and, below it, a line for each pair of benchmarks comparing our
 * throughput with the anchor's. RunWithRatios hands the reporter to the library, which calls
 * ReportRuns as results come in and Finalize at the end. The first collects rates in pairs_, the
 * second prints them. Two benchmarks pair up when their names are equal once the suffixes are cut
 * off.
 */
#include "bench/support/ratio_reporter.h"

#include <algorithm>

#include <cstdio>
#include <utility>

namespace pellam::bench {

RatioReporter::RatioReporter(std::string ours_suffix, std::string anchor_suffix,
                             std::string anchor_name)
    : ours_suffix_(std::move(ours_suffix)),
      anchor_suffix_(std::move(anchor_suffix)),
      anchor_name_(std::move(anchor_name)) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Where repetitions are also reported singly, the median comes after them and replaces their
    // rate.
    if (run.error_occurred || !(run.aggregate_name.empty() || run.aggregate_name == "median")) {
      continue;
    }
    const auto rate = run.counters.find("bytes_per_second");
    if (rate == run.counters.end()) continue;
    std::string name = run.run_name.function_name;
    const bool ours = name.ends_with(ours_suffix_);
    if (!ours && !name.ends_with(anchor_suffix_)) continue;
    // "BM_StyleExport_Ours" and "BM_StyleExport_Cp" both become "BM_StyleExport". Arguments are
    // not in function_name, so runs differing only there need distinct labels.
    name.resize(name.size() - (ours ? ours_suffix_ : anchor_suffix_).size());
    if (!name.empty()) name += ' ';
    Pair& pair = pairs_[name + run.report_label];
    (ours ? pair.ours : pair.anchor) = rate->second.value;
  }
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  for (const auto& [name, pair] : pairs_) {
    if (pair.ours <= 0 || pair.anchor <= 0) continue;
    std::printf("%-20s ours %.0f MB/s, %s %.0f MB/s, ratio %.2f\n", name.c_str(), pair.ours / 1e6,
                anchor_name_.c_str(), pair.anchor / 1e6, pair.ours / pair.anchor);
  }
}

int RunWithRatios(int argc, char** argv, const char* ours_suffix, const char* anchor_suffix,
                  const char* anchor_name) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(ours_suffix, anchor_suffix, anchor_name);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

int RunInterleavedWithRatios(int argc, char** argv, const char* ours_suffix,
                             const char* anchor_suffix, const char* anchor_name) {
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  // Placed before the caller's own flags, so that a later one can override it.
  args.insert(args.begin() + 1, interleave);
  return RunWithRatios(static_cast<int>(args.size()), args.data(), ours_suffix, anchor_suffix,
                       anchor_name);
}

void AddMinAndMax(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) {
     return *std::min_element(v.begin(), v.end());
   })->ComputeStatistics("max", [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
  });
}

}  // namespace pellam::bench
