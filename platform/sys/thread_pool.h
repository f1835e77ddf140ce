// A thread pool that grows when every worker is busy and shrinks when workers
// stay idle: it serves the multithreaded apartment, where a fixed pool starves
// as soon as a few long calls block on each other.
//
// Threading: Post from any thread. Work runs on some worker, in no set order.
// Not guaranteed: a bound on threads beyond `max_threads` queued waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace pellam {

class ElasticThreadPool {
 public:
  explicit ElasticThreadPool(int max_threads = 256,
                             std::chrono::milliseconds idle_exit = std::chrono::seconds(20));
  // Waits for the work already queued and for the workers to leave.
  ~ElasticThreadPool();
  ElasticThreadPool(const ElasticThreadPool&) = delete;
  ElasticThreadPool& operator=(const ElasticThreadPool&) = delete;

  void Post(std::function<void()> work);
  int threads() const;

  // The pool that serves the process's multithreaded apartment.
  static ElasticThreadPool& Shared();

 private:
  void Work();

  const int max_threads_;
  const std::chrono::milliseconds idle_exit_;
  mutable std::mutex mu_;
  std::condition_variable work_ready_;
  std::condition_variable all_gone_;
  std::deque<std::function<void()>> queue_;
  int threads_ = 0;
  int idle_ = 0;
  bool stopping_ = false;
};

}  // namespace pellam
