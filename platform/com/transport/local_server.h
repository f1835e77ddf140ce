// The standard start of a server program: "-RegServer" and "-UnregServer"
// (after "-" or "/", any case) write or remove its classes' registry entries
// and its bus service file; otherwise (normally with "-Embedding", as the bus
// starts it) it registers its class objects, exports them, takes its bus name
// and serves until its lock count returns to zero (and, with a linger, stays
// there for the linger's length). Then it releases the name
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
#include <span>
#include <string>
#include <string_view>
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
  // How long the server stays once its lock count has fallen to zero, still
  // offering its class objects: a client that comes back within it keeps
  // the process (zero: the server ends at once).
  std::chrono::milliseconds linger{0};
  // A call the server makes into a client (a callback) that is not answered
  // within this long fails with RPC_E_TIMEOUT.
  std::chrono::milliseconds callback_timeout = kCallbackTimeout;
};

int RunLocalServer(int argc, char** argv, const LocalServerOptions& options);

// A server's class objects and its activatable bus name, held from Begin to
// End (or destruction). RunLocalServer holds one while it serves; a program
// with windows holds one on its user-interface thread, whose apartment then
// serves the class objects.
class LocalServerSession {
 public:
  LocalServerSession() = default;
  LocalServerSession(const LocalServerSession&) = delete;
  LocalServerSession& operator=(const LocalServerSession&) = delete;
  ~LocalServerSession();

  // Registers the class objects in the calling thread's apartment, then takes
  // `bus_name`. CO_E_SERVER_EXEC_FAILURE when another process owns the name
  // (a running instance); after any failure nothing stays registered.
  HRESULT Begin(std::span<const LocalServerClass> classes, const std::string& bus_name);
  // Suspends the class objects, gives up the name (new activations start
  // another server), revokes the objects and waits for running calls. Once.
  void End();

 private:
  std::vector<DWORD> cookies_;
  bool begun_ = false;
};

enum class RegistrationSwitch { kNone, kRegister, kUnregister };

// The registration switch of a command line: an argument that is, as a whole,
// "-" or "/" followed by "RegServer" or "UnregServer" in any case; the last
// such argument wins. An argument that only contains one (a file or folder
// path holding "/RegServer") is no switch.
RegistrationSwitch RegistrationSwitchOf(int argc, char** argv);
// True when `arg` is, as a whole, "-" or "/" followed by `name` (compared
// ignoring ASCII case), as "-Embedding" is.
bool IsWholeSwitch(std::string_view arg, std::string_view name);
// True when an argument after the program's is that switch.
bool HasWholeSwitch(int argc, char** argv, std::string_view name);

// Prints "<program>: error 0x8xxxxxxx" on standard error and returns 1.
int ExitWithHresult(HRESULT hr);

}  // namespace pellam
