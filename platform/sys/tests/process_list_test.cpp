/*
 * Looks for known pid and program pairs in the process list: this process, and a child before and
 * after its end.
 */
#include "platform/sys/process_list.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/process.h"

namespace pellam {
namespace {

bool Lists(pid_t pid, const std::filesystem::path& program) {
  const auto list = ListProcesses();
  if (!list) return false;
  for (const RunningProcess& p : *list) {
    if (p.pid == pid && p.program == program) return true;
  }
  return false;
}

TEST(ProcessListTest, ListsThisProcessAndAChildWithTheirPrograms) {
  EXPECT_TRUE(Lists(::getpid(), std::filesystem::read_symlink("/proc/self/exe")));
  // The list holds resolved paths, and /bin/sleep may be reached through a symbolic link.
  const std::filesystem::path sleeper = std::filesystem::canonical("/bin/sleep");
  Process child = Process::Start(sleeper, {"60"});
  EXPECT_TRUE(Lists(child.pid(), sleeper));
  child.Kill();
  // A killed child stays in /proc until it is reaped, so the wait must come before the last check.
  child.Wait(60000);
  EXPECT_FALSE(Lists(child.pid(), sleeper)) << "a reaped child is gone";
}

}  // namespace
}  // namespace pellam
