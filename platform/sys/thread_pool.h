// ThreadPool: threads that run posted work, started when work comes and no
// idle thread is there to take it, up to a bound. Each use configures its
// own pool (Options): how many threads at most, how long an idle thread waits
// for work before it ends, and whether work runs in the allocator arena of
// the thread that posted it. Work beyond the bound waits in arrival order;
// an unbounded pool starts every work at once, as a thread of its own would.
// Threads run on a default-sized stack. A pool a process keeps for its life
// is best never destroyed: at exit its threads may be inside work that will
// not end.
//
// Threading: Post from any thread, also from a worker of the pool. An
// exception escaping a work is reported on stderr and leaves its thread
// serving. Not guaranteed: which thread runs a work, or an order between
// works that run at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>

#include "platform/sys/allocator_arena.h"

namespace pellam {

class ThreadPool {
 public:
  static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
  static constexpr std::chrono::milliseconds kForever = std::chrono::milliseconds::max();

  struct Options {
    // The most threads at once (at least one).
    std::size_t max_threads = kUnbounded;
    // How long a thread without work waits before it ends; kForever keeps it
    // until the pool ends.
    std::chrono::milliseconds idle_exit = kForever;
    // False: a work allocates from the arena of the thread that posted it
    // (AllocatorArena), so that the memory of one job stays in one arena;
    // true: from the arena of the thread that runs it.
    bool keep_arena = true;
  };

  explicit ThreadPool(Options options);
  // Runs the work queued, then waits for every thread to end. Never from a
  // worker of this pool.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues `work` for the next free thread, starting one when no idle thread
  // is there for it and the bound allows. When the thread cannot be started,
  // a bounded pool leaves the work to the threads it has; raises
  // std::system_error, with the work not queued, when it has none, or when
  // the pool is unbounded (its work never waits).
  void Post(std::function<void()> work);
  // Whether the calling thread is one of this pool's.
  [[nodiscard]] bool OnWorker() const;
  // The threads running or waiting for work.
  [[nodiscard]] std::size_t threads() const;

 private:
  struct Work {
    std::function<void()> run;
    AllocatorArena arena;  // the poster's, or the empty one: the thread's own
  };

  void Serve();

  const Options options_;
  mutable std::mutex mu_;  // guards the members below
  std::deque<Work> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::condition_variable work_ready_;
  std::condition_variable all_gone_;
};

}  // namespace pellam
