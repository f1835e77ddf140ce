// A record of a stand-in library's calls, for the benchmarks that hold a
// road against the library alone: when the environment names a folder in
// PELLAM_ENGINE_TRACE_DIR, every exported call adds a line to
// "<folder>/<library file>-<pid>.trace" with the time it began
// (CLOCK_MONOTONIC, ns), the CPU time its thread spent in it (ns) and, for a
// sentence translation, the sentence (UTF-8, "\n" and "\\" escaped):
//   <begin ns> TAB <cpu ns> [TAB <sentence>]
// Lines are kept in memory and appended to the file as the process ends
// (or every few thousand calls). Without the variable nothing is recorded.
//
// Any thread. Not guaranteed: lines of a process that is killed.
#pragma once

#include <cstdint>
#include <string_view>

namespace pellam::standins {

class SdkTrace {
 public:
  // A call being recorded on this thread; inactive when tracing is off.
  class Call {
   public:
    Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();

   private:
    std::int64_t begin_ns_ = -1;
    std::int64_t cpu_ns_ = 0;
  };

  // Attaches `sentence` to the call recorded on this thread.
  static void NoteSentence(std::u16string_view sentence);
};

}  // namespace pellam::standins
