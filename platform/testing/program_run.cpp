/*
 * Runs a command through popen, taking its standard output from the pipe and its standard error
 * from a file, and asks the session bus for a name's owner in the same way.
 */
#include "platform/testing/program_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pellam::testing {

ProgramRun RunProgram(const std::string& command) {
  const std::filesystem::path err = std::filesystem::temp_directory_path() / "program_run.err";
  FILE* pipe = ::popen((command + " 2>'" + err.string() + "'").c_str(), "r");
  if (!pipe) return {-1, "", "cannot start: " + command};
  std::string out;
  char buffer[4096];
  // Reads to the end before pclose; a program with more output than the pipe holds would otherwise
  // block.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  std::ifstream in(err, std::ios::binary);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out,
          std::string(std::istreambuf_iterator<char>(in), {})};
}

std::string BusNameOwnerPid(const std::string& bus_name) {
  const ProgramRun run = RunProgram(
      "dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus "
      "/org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID string:'" +
      bus_name + "'");
  // Any failure of dbus-send gives "", not just a name without an owner.
  if (run.status != 0) return "";
  std::istringstream words(run.out);
  std::string word, pid;
  while (words >> word) pid = word;  // "uint32 <pid>"
  return pid;
}

}  // namespace pellam::testing
