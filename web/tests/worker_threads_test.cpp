#include "web/worker_threads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace pellam::web {
namespace {

// Each task starts at once, as on a thread of its own: tasks that wait for
// one another all finish, however many there are, also when threads of
// earlier tasks are waiting to be reused.
TEST(WorkerThreadsTest, EveryTaskRunsAtOnceAlongsideTheOthers) {
  for (int round = 0; round < 2; ++round) {
    constexpr int kTasks = 40;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0, finished = 0;
    for (int i = 0; i < kTasks; ++i) {
      WorkerThreads::Run([&] {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return started == kTasks; });
        ++finished;
        changed.notify_all();
      });
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return finished == kTasks; });
  }
}

TEST(WorkerThreadsTest, AFailingTaskLeavesTheThreadsServing) {
  WorkerThreads::Run([] { throw std::runtime_error("task failure"); });
  std::mutex mutex;
  std::condition_variable done;
  bool ran = false;
  WorkerThreads::Run([&] {
    std::lock_guard lock(mutex);
    ran = true;
    done.notify_all();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return ran; });
}

}  // namespace
}  // namespace pellam::web
