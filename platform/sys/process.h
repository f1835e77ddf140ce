// Child processes: start a program with arguments, wait for it with a
// timeout, read its exit code; and the calling program's own command line
// rebuilt as one string, for code that scans it as a whole.
//
// A Process owns its child: destroying it without a wait leaves the child
// running but reaps nothing (the child is reaped when waited for). Any thread,
// one at a time per Process.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/sys/handle.h"

namespace pellam {

class Process {
 public:
  // Starts `program` with `args` (without the program name). Throws
  // std::system_error when it cannot be started.
  static Process Start(const std::filesystem::path& program, const std::vector<std::string>& args);

  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();

  pid_t pid() const { return pid_; }
  // The exit code once the child has ended within the timeout, else nullopt.
  // A child ended by a signal has exit code 128 + the signal number.
  std::optional<DWORD> Wait(DWORD timeout_ms);
  // Sends SIGKILL.
  void Kill();

 private:
  Process(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  pid_t pid_ = -1;
  int pidfd_ = -1;
  std::optional<DWORD> exit_code_;
};

// The program's command line: its arguments joined by spaces, each one that
// is empty or holds a space, tab or quote put in double quotes (with inner
// quotes and the backslashes before them escaped as Windows programs expect).
std::u16string CommandLine();
// Quotes one argument that way.
std::u16string QuoteArgument(std::u16string_view arg);

}  // namespace pellam

// The same line, kept for the life of the process.
LPCWSTR GetCommandLine();
