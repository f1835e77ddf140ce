// The engine server's thread pools, the process's configurations of
// ThreadPool. Both live to the process's end: their threads may still be
// running at exit. Each thread runs on a default-sized stack (the chain calls
// into ICU and SQLite).
//
// TranslationWorkers: the threads background translations run on. At most
// kMaxBackgroundWorkers run at once; further work waits in arrival order
// until a worker is free, so that clients starting translations without end
// cannot make the server start threads without end. Workers stay once
// started.
//
// TranslationHelpers: the threads that work beside the translations
// (translating ahead, writing to the sink), kept from one translation to the
// next. A work allocates from the allocator arena of the thread that posted
// it (the job's), so that a job's memory is not spread over the arenas of all
// the threads that work for it. Room for every translation's helpers, so that
// none waits for another's.
//
// Not guaranteed: fairness between clients beyond arrival order.
#pragma once

#include <cstddef>

#include "platform/sys/thread_pool.h"

namespace pellam::engine {

inline constexpr std::size_t kMaxBackgroundWorkers = 16;

ThreadPool& TranslationWorkers();
ThreadPool& TranslationHelpers();

}  // namespace pellam::engine
