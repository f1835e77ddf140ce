// The standard start of a server program: "-RegServer" and "-UnregServer"
// (after "-" or "/", any case) write or remove its classes' registry entries
// and its bus service file; otherwise (normally with "-Embedding", as the bus
// starts it) it registers its class objects, exports them, takes its bus name
// and serves until its lock count returns to zero. Then it releases the name
// (a new activation starts a new process), lets running calls finish and
// returns.
//
// The exit status is 0 on success; on failure it is 1 and the failing HRESULT
// is printed in hex on standard error.
// Threading: call from main(); the calling thread joins the multithreaded
// apartment. Not guaranteed: single-instance behaviour for programs started by
// hand while another instance owns the bus name (they fail).
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/idl/standard.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"

namespace pellam {

struct LocalServerClass {
  LocalServerClassInfo info;
  std::function<ComPtr<IClassFactory>()> make_factory;
  // REGCLS_SINGLEUSE: the class object answers one activation; the next one
  // starts another server once nothing else is offered here.
  DWORD flags = REGCLS_MULTIPLEUSE;
};

struct LocalServerOptions {
  std::vector<LocalServerClass> classes;
  // A server started but never asked for an object ends after this long.
  std::chrono::milliseconds idle_limit = std::chrono::minutes(2);
  // A call the server makes into a client (a callback) that is not answered
  // within this long fails with RPC_E_TIMEOUT.
  std::chrono::milliseconds callback_timeout = kCallbackTimeout;
};

int RunLocalServer(int argc, char** argv, const LocalServerOptions& options);

// Prints "<program>: error 0x8xxxxxxx" on standard error and returns 1.
int ExitWithHresult(HRESULT hr);

}  // namespace pellam
