#include "web/worker_threads.h"

#include <chrono>

namespace pellam::web {

ThreadPool& WorkerThreads() {
  // Never destroyed: threads may still wait for work when the program's
  // static objects end.
  static auto* threads = new ThreadPool({.idle_exit = std::chrono::seconds(30)});
  return *threads;
}

}  // namespace pellam::web
