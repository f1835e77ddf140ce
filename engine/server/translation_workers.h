// The engine server's thread pools, the process's configurations of
// ThreadPool. Both live to the process's end: their threads may still be
// running at exit. Each thread runs on a default-sized stack (the chain calls
// into ICU and SQLite).
//
// TranslationWorkers: the threads background translations run on. At most
// kMaxBackgroundWorkers run at once, so that clients starting translations
// without end cannot make the server start threads without end. Workers stay
// once started. Translations reach them through TranslationJobs.
//
// TranslationJobs: the translations waiting for a worker or running, by the
// client process that started them. A client may have kMaxJobsPerClient of
// them; beyond, Post refuses at once, so that the translations of one client
// whose objects never answer hold only part of the workers. Waiting
// translations start one client after another (each client's in the order it
// started them), so that a client with many does not keep the others
// waiting behind all of its own. The server's own translations (no calling
// process) are not bounded.
//
// TranslationHelpers: the threads that work beside the translations
// (translating ahead, writing to the sink), kept from one translation to the
// next. A work allocates from the allocator arena of the thread that posted
// it (the job's), so that a job's memory is not spread over the arenas of all
// the threads that work for it. Room for every translation's helpers, so that
// none waits for another's.
//
// Threading: any thread. Not guaranteed: an order between the translations
// of different clients beyond taking turns.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/sys/thread_pool.h"

namespace pellam::engine {

inline constexpr std::size_t kMaxBackgroundWorkers = 16;
inline constexpr std::size_t kMaxJobsPerClient = kMaxBackgroundWorkers / 2;

ThreadPool& TranslationWorkers();
ThreadPool& TranslationHelpers();

class TranslationJobs {
 public:
  static TranslationJobs& Shared();

  // Queues `work` for a worker, for the client process `client` (empty: the
  // server itself). False, with nothing queued, when that client has
  // kMaxJobsPerClient translations waiting or running. Raises
  // std::system_error, with nothing queued, when no worker can be started.
  [[nodiscard]] bool Post(const std::string& client, std::function<void()> work);

 private:
  // Runs the waiting work whose turn it is; one per work posted.
  void RunNext();

  std::mutex mu_;                            // guards the members below
  std::map<std::string, std::size_t> jobs_;  // waiting or running, by client
  std::map<std::string, std::deque<std::function<void()>>> waiting_;
  std::deque<std::string> turns_;  // the clients with waiting work, next first
};

}  // namespace pellam::engine
