// AppServerModule: the COM side of a program with windows. It handles the
// registration switches ("-RegServer", "/UnregServer": whole arguments only,
// the rule RunLocalServer follows), serves the program's class objects from
// the user-interface thread's apartment under the program's bus name, counts
// the locks that keep the program running and asks it to quit when the last
// one goes. Owning the bus name is also what makes the program single
// instance: a second start finds the name taken and hands its command line
// to the running instance through the applet interface of the first class.
// A module with a linger does not quit as soon as the count reaches zero: a
// thread of its own watches the count (TransportRuntime::WaitForServerEnd)
// and quits once it has stayed at zero for the linger, or when nothing asked
// for an object within the start-up limit.
//
// Threading: construct, Begin, End and HandOverCommand on the
// user-interface thread (in a single-threaded apartment); Lock and Unlock
// from any thread. Not guaranteed: a second start that runs while the first
// is still ending reaches the first (it then fails, and says so).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/transport/local_server.h"

namespace pellam::framework {

class AppServerModule {
 public:
  // The first class is the program's application class (with
  // IPellamAppletInterface2). `quit` runs, on the thread that unlocked, when
  // the lock count returns to zero.
  AppServerModule(std::vector<LocalServerClass> classes, std::function<void()> quit);
  ~AppServerModule();
  AppServerModule(const AppServerModule&) = delete;
  AppServerModule& operator=(const AppServerModule&) = delete;

  // Call before Begin. `quit` then runs on the module's watching thread.
  void SetLinger(std::chrono::milliseconds linger, std::chrono::milliseconds startup_limit);

  // With a registration switch: registers or unregisters the classes and
  // returns the exit status (0, or 1 with the HRESULT printed). Without one:
  // nullopt, and the program runs on.
  std::optional<int> HandleRegistration(int argc, char** argv) const;

  // Serves the class objects; false when another process is the running
  // instance (nothing stays registered). Raises HresultException on other
  // failures.
  bool Begin();
  // Hands `command` (names separated by "|") to the running instance, which
  // brings its window forward.
  HRESULT HandOverCommand(const std::u16string& command) const;
  // Stops serving (also done by the destructor) and the watching thread.
  void End();

  void Lock();
  // True once anything locked the module (an object was made).
  bool ever_locked() const { return ever_locked_.load(); }
  // The count left; when it falls to zero the class objects are suspended
  // and quit runs (after the linger, when there is one). An unlock without a
  // lock does nothing.
  ULONG Unlock();

 private:
  std::vector<LocalServerClass> classes_;
  std::function<void()> quit_;
  std::atomic<bool> ever_locked_{false};
  std::chrono::milliseconds linger_{0};
  std::chrono::milliseconds startup_limit_{0};
  std::atomic<bool> ending_{false};
  LocalServerSession session_;
  std::thread watcher_;  // with a linger, while serving
};

}  // namespace pellam::framework
