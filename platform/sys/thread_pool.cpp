#include "platform/sys/thread_pool.h"

#include <cstdio>
#include <exception>
#include <new>
#include <thread>

namespace pellam {

ElasticThreadPool::ElasticThreadPool(int max_threads, std::chrono::milliseconds idle_exit)
    : max_threads_(max_threads), idle_exit_(idle_exit) {}

ElasticThreadPool::~ElasticThreadPool() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  work_ready_.notify_all();
  all_gone_.wait(lock, [&] { return threads_ == 0; });
}

ElasticThreadPool& ElasticThreadPool::Shared() {
  // Never destroyed: at exit, workers may still be inside calls that will not
  // return, and waiting for them would hang the exit.
  alignas(ElasticThreadPool) static unsigned char storage[sizeof(ElasticThreadPool)];
  static ElasticThreadPool* pool = ::new (storage) ElasticThreadPool();
  return *pool;
}

int ElasticThreadPool::threads() const {
  std::lock_guard lock(mu_);
  return threads_;
}

void ElasticThreadPool::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(work));
    // Idle workers may already be claimed by earlier posts still in the queue.
    if (idle_ < static_cast<int>(queue_.size()) && threads_ < max_threads_) {
      ++threads_;
      std::thread([this] { Work(); }).detach();
      return;
    }
  }
  // Outside the lock, so that the woken worker does not block on it at once.
  work_ready_.notify_one();
}

void ElasticThreadPool::Work() {
  std::unique_lock lock(mu_);
  while (true) {
    if (queue_.empty()) {
      if (stopping_) break;
      ++idle_;
      bool woke =
          work_ready_.wait_for(lock, idle_exit_, [&] { return !queue_.empty() || stopping_; });
      --idle_;
      if (!woke) break;
      continue;
    }
    auto work = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pellam: work item failed: %s\n", e.what());
    }
    work = nullptr;
    lock.lock();
  }
  if (--threads_ == 0) all_gone_.notify_all();
}

}  // namespace pellam
