/*
 * Starts a helper process and waits for it in short steps, so that a cancellation or the time
 * limit can end the wait before the process ends.
 */
#include "addins/helper_runner.h"

#include <optional>
#include <system_error>

#include "addins/host_probes.h"
#include "platform/fs/file_paths.h"
#include "platform/sys/handle.h"
#include "platform/sys/process.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

// How often a cancellation is looked at while a helper runs.
constexpr DWORD kPollMs = 50;

}  // namespace

RunResult RunAndWait(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const RunLimits& limits, OnStop on_stop) {
  RunResult result;
  std::optional<Process> process;
  try {
    process.emplace(Process::Start(program, args));
  } catch (const std::system_error& e) {
    // The process never ran: the outcome keeps its initial value and the error code tells why.
    result.error = e.code().value();
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + limits.limit;
  for (;;) {
    // The exit is looked at before the cancellation and the deadline, so a helper that has ended
    // counts as ended even if its time is up. A limit of zero still gives it one wait of 50 ms.
    if (auto code = process->Wait(kPollMs)) {
      result.outcome = RunResult::kEnded;
      result.exit_code = *code;
      return result;
    }
    // An empty keep_waiting function sets no condition; only one that answers false cancels.
    if (limits.cancel.stop_requested() || (limits.keep_waiting && !limits.keep_waiting())) {
      result.outcome = RunResult::kCancelled;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      result.outcome = RunResult::kTimedOut;
      break;
    }
  }
  // The wait after the kill makes sure the process is gone on return. With any other choice it is
  // not killed here.
  if (on_stop == OnStop::kKill) {
    process->Kill();
    process->Wait(INFINITE);
  }
  return result;
}

RunResult RegisterServerFile(const std::string& path, bool do_register, const RunLimits& limits) {
  return RunAndWait(ResolvePathIgnoringCase(NativePath(ToUtf16(path))),
                    {do_register ? "-RegServer" : "-UnregServer"}, limits);
}

}  // namespace pellam::addins
