// The transport's part of the COM runtime (co_runtime.h): objects of classes
// served by other processes, the class objects this process exports on the
// bus path kClassesPath, apartments, and the server's end. Every program
// linking the transport has it installed before main() runs.
//
// An activation asks the class's server (found in the registry, started by
// the bus from its service file when it is not running) and retries for a
// while when that server is shutting down. Class objects are served in the
// apartment that registered them. A REGCLS_SINGLEUSE class object answers
// one request; once nothing else is offered the server gives up its bus
// name, so that the next activation starts another server. While the server
// keeps the name for its other classes, a request for the used class fails
// with CO_E_SERVER_EXEC_FAILURE: no second instance can start meanwhile.
//
// Threading: any thread. Not guaranteed: a single-use class object used by
// its own process still answers CO_E_SERVER_STOPPING to other processes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/apartment_context.h"

namespace pellam {

namespace bus {
class BusExport;
class IncomingCall;
}  // namespace bus

inline constexpr char kClassesPath[] = "/pellam/classes";

class TransportRuntime final : public ComRuntimeExtension {
 public:
  static std::shared_ptr<TransportRuntime> Shared();

  HRESULT GetClassObject(REFCLSID clsid, DWORD clsctx, REFIID iid, void** out) override;
  HRESULT CreateInstance(REFCLSID clsid, DWORD clsctx, REFIID iid, void** out) override;
  HRESULT PublishClassObject(REFCLSID clsid, IUnknown* factory, DWORD flags, DWORD cookie) override;
  void WithdrawClassObject(DWORD cookie) override;
  void ApartmentEntered(Apartment apartment) override;
  void ApartmentLeft(Apartment apartment) override;
  void ServerProcessReleased() override;

  // Blocks until the server lock count falls to zero and stays there with no
  // object being made for a request (a count that rose again while it fell
  // resumes the class objects), or until `idle_limit` has passed without any
  // activation request, or until StopWaitingForServerEnd. With a `linger`,
  // a count that falls to zero leaves the class objects offered for that
  // long; the wait ends only when the count is still zero when a whole
  // `linger` has passed without it falling to zero again (a client that lets
  // go and comes back meanwhile keeps the server).
  void WaitForServerEnd(std::chrono::milliseconds idle_limit,
                        std::chrono::milliseconds linger = std::chrono::milliseconds(0));
  // Ends a WaitForServerEnd of another thread at once (and every later one).
  void StopWaitingForServerEnd();
  // Stops serving kClassesPath.
  void StopServingClasses();
  // Takes the server's activatable bus name; false when another connection
  // owns it. ReleaseServerName gives it up (once), so that new activations
  // start another server.
  bool TakeServerName(const std::string& name);
  void ReleaseServerName();

 private:
  struct Published {
    CLSID clsid;
    ComPtr<IUnknown> factory;
    std::shared_ptr<ApartmentContext> apartment;
    bool single_use;
  };

  HRESULT Activate(const char* member, REFCLSID clsid, REFIID iid, void** out);
  void OnClassCall(bus::IncomingCall call);
  void ServeClassCall(bus::IncomingCall& call, DWORD cookie);
  // Makes the object a request asks for, or CO_E_SERVER_STOPPING when the
  // server began to end before or while it was made.
  HRESULT Make(bus::IncomingCall& call, DWORD cookie, REFIID iid, ComPtr<IUnknown>* object);

  std::mutex mu_;
  std::condition_variable changed_;
  // The answer to a request for a class that is not offered now.
  HRESULT NotOffered(REFCLSID clsid);

  std::map<DWORD, Published> published_;
  std::set<CLSID> ever_published_;
  std::set<CLSID> used_up_;  // single-use classes that answered their request
  std::string server_name_;  // the bus name while this process holds it
  bool name_going_ = false;  // nothing is offered any more: the name goes
  std::unique_ptr<bus::BusExport> service_;
  bool released_ = false;
  bool stop_waiting_ = false;
  int requests_ = 0;
  int making_ = 0;  // objects being made for requests
};

}  // namespace pellam
