#include "engine/server/translation_workers.h"

#include <utility>

namespace pellam::engine {

ThreadPool& TranslationWorkers() {
  static auto* workers = new ThreadPool({.max_threads = kMaxBackgroundWorkers});
  return *workers;
}

ThreadPool& TranslationHelpers() {
  static auto* helpers =
      new ThreadPool({.max_threads = 4 * kMaxBackgroundWorkers, .keep_arena = false});
  return *helpers;
}

TranslationJobs& TranslationJobs::Shared() {
  // Never destroyed, as the pools: workers may still finish work at exit.
  static auto* jobs = new TranslationJobs();
  return *jobs;
}

bool TranslationJobs::Post(const std::string& client, std::function<void()> work) {
  std::lock_guard lock(mu_);
  if (auto found = jobs_.find(client);
      !client.empty() && found != jobs_.end() && found->second >= kMaxJobsPerClient) {
    return false;
  }
  // Under the lock, which the worker's RunNext takes: it finds the work queued.
  TranslationWorkers().Post([this] { RunNext(); });
  ++jobs_[client];
  auto& waiting = waiting_[client];
  if (waiting.empty()) turns_.push_back(client);
  waiting.push_back(std::move(work));
  return true;
}

void TranslationJobs::RunNext() {
  std::string client;
  std::function<void()> work;
  {
    std::lock_guard lock(mu_);
    client = std::move(turns_.front());
    turns_.pop_front();
    auto waiting = waiting_.find(client);
    work = std::move(waiting->second.front());
    waiting->second.pop_front();
    // A client with more waiting takes its next turn after the others'.
    if (waiting->second.empty()) {
      waiting_.erase(waiting);
    } else {
      turns_.push_back(client);
    }
  }
  // Counted until the work and what it holds are gone, however it ends.
  struct Done {
    TranslationJobs& jobs;
    const std::string& client;
    ~Done() {
      std::lock_guard lock(jobs.mu_);
      if (--jobs.jobs_[client] == 0) jobs.jobs_.erase(client);
    }
  } done{*this, client};
  work();
  work = nullptr;
}

}  // namespace pellam::engine
