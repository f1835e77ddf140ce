// TranslationWorkers: the threads background translations run on. At most
// `max_workers` run at once; further work waits in arrival order until a
// worker is free, so that clients starting translations without end cannot
// make the server start threads without end. Workers start when work comes
// and stay until the pool is destroyed (the process's pool never is); each runs on a default-sized
// stack (the chain calls into ICU and SQLite). Post may be called from any thread, also from a
// worker. Not guaranteed: fairness between clients beyond arrival order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace pellam::engine {

class TranslationWorkers {
 public:
  // The server process's pool of kMaxBackgroundWorkers workers.
  static TranslationWorkers& Process();
  static constexpr std::size_t kMaxBackgroundWorkers = 16;
  // The process's pool of the threads that work beside the translations
  // (translating ahead, writing to the sink), kept from one translation to
  // the next: a thread keeps the memory its allocations were made in. Room
  // for every translation's helpers, so that none waits for another's.
  static TranslationWorkers& Helpers();

  explicit TranslationWorkers(std::size_t max_workers);
  // Runs the queued work, then waits for every worker to end.
  ~TranslationWorkers();
  TranslationWorkers(const TranslationWorkers&) = delete;
  TranslationWorkers& operator=(const TranslationWorkers&) = delete;

  // Queues `work`. Raises std::system_error when no worker runs and none can
  // be started; the work is then not queued.
  void Post(std::function<void()> work);
  // Whether the calling thread is a worker of any pool.
  static bool OnWorker();

 private:
  void Serve();

  const std::size_t max_workers_;
  std::mutex mu_;  // guards the members below
  std::deque<std::function<void()>> queue_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::condition_variable ended_;
};

}  // namespace pellam::engine
