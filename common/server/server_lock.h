// ServerLock: one count of the server process's lock for as long as it
// lives. Every long-lived object of an engine server holds one, so the
// process ends (its class objects suspended, its bus name released) only
// when the last of them is gone. Any thread.
#pragma once

#include "platform/com/co_runtime.h"

namespace pellam {

class ServerLock {
 public:
  ServerLock() { CoAddRefServerProcess(); }
  ~ServerLock() { CoReleaseServerProcess(); }
  ServerLock(const ServerLock&) = delete;
  ServerLock& operator=(const ServerLock&) = delete;
};

}  // namespace pellam
