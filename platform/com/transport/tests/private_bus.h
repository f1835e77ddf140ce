// A session bus of a test's own, for tests that take a bus away: started with
// dbus-daemon, it reads the same service folders as the sandbox's bus.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

namespace pellam {

// Runs `command` and returns what it printed.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

struct PrivateBus {
  std::string address;
  pid_t pid = 0;
};

// Starts a session bus daemon; nullopt when it did not start.
inline std::optional<PrivateBus> StartPrivateBus() {
  const std::string started =
      CommandOutput("dbus-daemon --session --fork --print-address=1 --print-pid=1");
  const auto newline = started.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  return PrivateBus{started.substr(0, newline), std::stoi(started.substr(newline + 1))};
}

}  // namespace pellam
