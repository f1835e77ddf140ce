// WorkerThreads: the proxy's threads for connections and fetches. Each task
// starts at once, as on a thread of its own, but takes a thread that finished
// an earlier task and is waiting for the next when there is one: creating a
// thread per connection and per fetch cost more than the proxy's own work.
// Waiting threads end after 30 seconds without work. Post raises
// std::system_error when no thread can be had.
//
// Threading: any thread. The threads outlive the caller; a task must keep
// alive whatever it uses and answer its own failures. Not guaranteed: which
// thread runs a task.
#pragma once

#include "platform/sys/thread_pool.h"

namespace pellam::web {

ThreadPool& WorkerThreads();

}  // namespace pellam::web
