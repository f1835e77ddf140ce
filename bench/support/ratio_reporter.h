// RatioReporter: the console table of a benchmark run, then one line per
// pair of runs comparing our throughput with the anchor's on the same input:
// "<name> ours N MB/s, <anchor> M MB/s, ratio R". A run belongs to our side
// when its function name ends with `ours_suffix`, to the anchor's when it
// ends with `anchor_suffix`; the two are paired by the rest of the name and
// the run's label. Medians are used when runs are repeated. One thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace pellam::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string ours_suffix, std::string anchor_suffix, std::string anchor_name);

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Pair {
    double ours = 0;
    double anchor = 0;
  };
  const std::string ours_suffix_;
  const std::string anchor_suffix_;
  const std::string anchor_name_;
  std::map<std::string, Pair> pairs_;
};

// A benchmark program's main: runs the benchmarks the command line selects
// with a RatioReporter; 1 for an unknown argument.
int RunWithRatios(int argc, char** argv, const char* ours_suffix, const char* anchor_suffix,
                  const char* anchor_name);
// The same with the repetitions of the benchmarks interleaved, so that a busy
// moment of the machine falls on both sides.
int RunInterleavedWithRatios(int argc, char** argv, const char* ours_suffix,
                             const char* anchor_suffix, const char* anchor_name);

// Adds the fastest and slowest repetition to a benchmark's statistics.
void AddMinAndMax(benchmark::internal::Benchmark* b);

}  // namespace pellam::bench
