// WorkerThreads: starts each task at once on a thread of its own, as a new
// thread would, but takes a thread that finished an earlier task and is
// waiting for the next when there is one. Creating a thread per connection
// and per fetch cost more than the proxy's own work; waiting threads end
// after 30 seconds without work.
//
// Threading: any thread. The threads outlive the caller; a task must keep
// alive whatever it uses. Not guaranteed: which thread runs a task.
#pragma once

#include <functional>

namespace pellam::web {

class WorkerThreads {
 public:
  // Raises std::system_error when no thread can be had. What the task
  // raises is swallowed.
  static void Run(std::function<void()> task);
};

}  // namespace pellam::web
