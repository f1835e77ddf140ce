/*
 * Walks the numbered directories of /proc and resolves each one's exe link to the path of the
 * program.
 */
#include "platform/sys/process_list.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace pellam {

std::optional<std::vector<RunningProcess>> ListProcesses() {
  std::error_code error;
  // The error_code overload turns an unreadable /proc into nullopt instead of an exception.
  std::filesystem::directory_iterator entries("/proc", error);
  if (error) return std::nullopt;
  std::vector<RunningProcess> list;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // Process directories have all-digit names; this passes over entries such as /proc/self and
    // /proc/meminfo.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    RunningProcess process;
    process.pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
    std::error_code unreadable;
    // The link may be unreadable, or the process may have ended since its directory was read; it
    // is still listed, with an empty path.
    process.program = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
    if (unreadable) process.program.clear();
    // A program file replaced while it runs reads "<path> (deleted)".
    std::string text = process.program.string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (text.ends_with(kDeleted)) {
      process.program = text.substr(0, text.size() - kDeleted.size());
    }
    list.push_back(std::move(process));
  }
  return list;
}

}  // namespace pellam
