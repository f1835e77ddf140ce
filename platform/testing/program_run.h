// Runs a command line through the shell for a test and keeps what the
// program wrote and how it ended, for tests that drive a program from
// outside. Any thread; one run at a time per process (the standard error
// stream goes through a file in the temporary folder).
#pragma once

#include <string>

namespace pellam::testing {

struct ProgramRun {
  int status;  // the exit status; -1 when the program did not exit
  std::string out;
  std::string err;
};

// `command` is a shell command line without redirections.
ProgramRun RunProgram(const std::string& command);

// The process id that the session bus gives for the owner of `bus_name`, or
// "" when nobody owns it.
std::string BusNameOwnerPid(const std::string& bus_name);

}  // namespace pellam::testing
