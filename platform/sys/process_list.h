// The processes running on the machine, from /proc: each one's id and the
// path of the program it runs. A process whose program this user may not
// read (another user's) is listed without a path.
//
// Stateless; any thread. Not guaranteed: a consistent snapshot (processes
// start and end while the list is read).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace pellam {

struct RunningProcess {
  pid_t pid = 0;
  std::filesystem::path program;  // empty when it cannot be read
};

// nullopt when the process list cannot be read at all.
std::optional<std::vector<RunningProcess>> ListProcesses();

}  // namespace pellam
