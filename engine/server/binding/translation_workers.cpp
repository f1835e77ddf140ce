#include "engine/server/binding/translation_workers.h"

#include <thread>

namespace pellam::engine {
namespace {

thread_local bool on_worker = false;

}  // namespace

TranslationWorkers& TranslationWorkers::Process() {
  // Lives to the process's end: workers may still be running at exit.
  static auto* workers = new TranslationWorkers(kMaxBackgroundWorkers);
  return *workers;
}

TranslationWorkers& TranslationWorkers::Helpers() {
  static auto* workers = new TranslationWorkers(4 * kMaxBackgroundWorkers);
  return *workers;  // lives to the process's end, as Process()'s
}

TranslationWorkers::TranslationWorkers(std::size_t max_workers)
    : max_workers_(max_workers == 0 ? 1 : max_workers) {}

TranslationWorkers::~TranslationWorkers() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  wake_.notify_all();
  ended_.wait(lock, [this] { return workers_ == 0; });
}

bool TranslationWorkers::OnWorker() {
  return on_worker;
}

void TranslationWorkers::Post(std::function<void()> work) {
  std::unique_lock lock(mu_);
  queue_.push_back(std::move(work));
  wake_.notify_one();
  // Idle workers may not have taken earlier work yet: a new one starts while
  // work waits beyond them.
  if (queue_.size() <= idle_ || workers_ >= max_workers_) return;
  try {
    std::thread([this] { Serve(); }).detach();
    ++workers_;
  } catch (const std::system_error&) {
    if (workers_ == 0) {
      queue_.pop_back();
      throw;
    }
    // The running workers take it in turn.
  }
}

void TranslationWorkers::Serve() {
  on_worker = true;
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    --idle_;
    if (queue_.empty()) {
      --workers_;
      ended_.notify_all();
      return;
    }
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    work();
    lock.lock();
  }
}

}  // namespace pellam::engine
