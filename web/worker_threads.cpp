#include "web/worker_threads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace pellam::web {
namespace {

constexpr auto kIdleLimit = std::chrono::seconds(30);

struct Pool {
  std::mutex mutex;
  std::condition_variable work;
  std::deque<std::function<void()>> tasks;
  std::size_t idle = 0;
};

// Held by every thread too, so that the pool outlives the end of the
// program's static objects while threads still wait on it.
std::shared_ptr<Pool> SharedPool() {
  static const std::shared_ptr<Pool> pool = std::make_shared<Pool>();
  return pool;
}

void RunSafely(const std::function<void()>& task) {
  try {
    task();
  } catch (...) {
    // A task answers its own failures; nothing may end the thread.
  }
}

void Wait(const std::shared_ptr<Pool>& pool) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(pool->mutex);
      ++pool->idle;
      pool->work.wait_for(lock, kIdleLimit, [&] { return !pool->tasks.empty(); });
      --pool->idle;
      if (pool->tasks.empty()) return;
      task = std::move(pool->tasks.front());
      pool->tasks.pop_front();
    }
    RunSafely(task);
  }
}

}  // namespace

void WorkerThreads::Run(std::function<void()> task) {
  std::shared_ptr<Pool> pool = SharedPool();
  {
    std::lock_guard lock(pool->mutex);
    if (pool->idle > pool->tasks.size()) {
      pool->tasks.push_back(std::move(task));
      pool->work.notify_one();
      return;
    }
  }
  std::thread([pool, task = std::move(task)]() mutable {
    {
      // Dropped before waiting, with whatever the task holds.
      const std::function<void()> first = std::move(task);
      RunSafely(first);
    }
    Wait(pool);
  }).detach();
}

}  // namespace pellam::web
