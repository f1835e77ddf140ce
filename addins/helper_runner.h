// Starting the outside helpers of the add-in registration (installers, the
// 64-bit Office agent, COM servers registering themselves) and waiting for
// them. A program starts with an argument vector; the wait is bounded and
// can be cancelled (by the stop token, or by the window the wait reports to
// while it lasts), and a helper that outlives either is killed, so no helper
// goes on changing things unobserved; only a host the user works in is left
// running. Its exit code is its answer.
//
// Any thread; one run per call. Not guaranteed: that a killed helper left
// its own changes whole.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace pellam::addins {

struct RunLimits {
  std::chrono::milliseconds limit = std::chrono::minutes(10);
  std::stop_token cancel;
  // Called on the waiting thread about every 50 ms while a helper runs;
  // false cancels the wait. Empty: nothing is asked.
  std::function<bool()> keep_waiting;
};

// What a stopped wait (timed out or cancelled) does to the program.
enum class OnStop { kKill, kLeaveRunning };

struct RunResult {
  enum Outcome { kEnded, kNotStarted, kTimedOut, kCancelled };
  Outcome outcome = kNotStarted;
  DWORD exit_code = 0;  // when it ended
  int error = 0;        // errno when it did not start
  bool Succeeded() const { return outcome == kEnded && exit_code == 0; }
};

RunResult RunAndWait(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const RunLimits& limits, OnStop on_stop = OnStop::kKill);

// A COM server file registers or unregisters itself as the suite's servers
// do: started with "-RegServer" or "-UnregServer", exit code 0 meaning done.
RunResult RegisterServerFile(const std::string& path, bool do_register, const RunLimits& limits);

}  // namespace pellam::addins
