#include "platform/sys/thread_pool.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

namespace pellam {
namespace {

thread_local const ThreadPool* serving = nullptr;  // the pool the thread works for

ThreadPool::Options AtLeastOneThread(ThreadPool::Options options) {
  if (options.max_threads == 0) options.max_threads = 1;
  return options;
}

void RunReporting(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pellam: work item failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "pellam: work item failed\n");
  }
}

}  // namespace

ThreadPool::ThreadPool(Options options) : options_(AtLeastOneThread(options)) {}

ThreadPool::~ThreadPool() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  work_ready_.notify_all();
  all_gone_.wait(lock, [this] { return threads_ == 0; });
}

bool ThreadPool::OnWorker() const {
  return serving == this;
}

std::size_t ThreadPool::threads() const {
  std::lock_guard lock(mu_);
  return threads_;
}

void ThreadPool::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(
        {std::move(work), options_.keep_arena ? AllocatorArena() : AllocatorArena::Current()});
    // Idle threads may already be claimed by earlier work still queued.
    if (queue_.size() > idle_ && threads_ < options_.max_threads) {
      try {
        std::thread([this] { Serve(); }).detach();
        ++threads_;
        return;
      } catch (const std::system_error&) {
        if (threads_ == 0 || options_.max_threads == kUnbounded) {
          queue_.pop_back();
          throw;
        }
        // The threads there are take it in turn.
      }
    }
  }
  // Outside the lock, so that the woken thread does not block on it at once.
  work_ready_.notify_one();
}

void ThreadPool::Serve() {
  serving = this;
  std::unique_lock lock(mu_);
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) break;
      ++idle_;
      const auto ready = [this] { return !queue_.empty() || stopping_; };
      bool woken = true;
      if (options_.idle_exit == kForever) {
        work_ready_.wait(lock, ready);
      } else {
        woken = work_ready_.wait_for(lock, options_.idle_exit, ready);
      }
      --idle_;
      if (!woken) break;
      continue;
    }
    Work work = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    {
      const AllocatorArena::Scope arena(work.arena);
      RunReporting(work.run);
      work.run = nullptr;  // what it holds goes in the same arena, outside the lock
    }
    lock.lock();
  }
  if (--threads_ == 0) all_gone_.notify_all();
}

}  // namespace pellam
