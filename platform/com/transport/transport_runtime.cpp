#include "platform/com/transport/transport_runtime.h"

#include <thread>
#include <utility>

#include "platform/com/idl/standard.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;

constexpr char kCreateInstance[] = "CreateInstance";
constexpr char kGetClassObject[] = "GetClassObject";
// How long an activation keeps retrying a server that is shutting down.
constexpr auto kStoppingRetryLimit = 10s;

bool ServerNotStartable(const bus::Reply& reply) {
  return reply.error_name.starts_with("org.freedesktop.DBus.Error.Spawn") ||
         reply.error_name == "org.freedesktop.DBus.Error.ServiceUnknown";
}

}  // namespace

std::shared_ptr<TransportRuntime> TransportRuntime::Shared() {
  // Never destroyed: the bus thread may still hand it calls while the
  // process exits.
  static const auto* runtime =
      new std::shared_ptr<TransportRuntime>(std::make_shared<TransportRuntime>());
  return *runtime;
}

HRESULT TransportRuntime::GetClassObject(REFCLSID clsid, DWORD, REFIID iid, void** out) {
  return Activate(kGetClassObject, clsid, iid, out);
}

HRESULT TransportRuntime::CreateInstance(REFCLSID clsid, DWORD, REFIID iid, void** out) {
  return Activate(kCreateInstance, clsid, iid, out);
}

// Request: CLSID, IID. Reply: HRESULT, then the object's reference.
HRESULT TransportRuntime::Activate(const char* member, REFCLSID clsid, REFIID iid, void** out) {
  const auto bus_name = LocalServerBusName(clsid);
  if (!bus_name) return REGDB_E_CLASSNOTREG;
  try {
    auto& transport = ComTransport::Get();
    WireWriter request;
    request.PutGuid(clsid);
    request.PutGuid(iid);
    const auto give_up = std::chrono::steady_clock::now() + kStoppingRetryLimit;
    while (true) {
      bus::Reply reply = transport.Call(*bus_name, kClassesPath, member, request.bytes());
      // A server that ended while we asked is replaced by a new one.
      HRESULT hr = CO_E_SERVER_STOPPING;
      if (reply.ok()) {
        WireReader in(reply.payload);
        hr = in.Get<HRESULT>();
        if (SUCCEEDED(hr)) {
          *out = transport.UnmarshalInterface(in, iid);
          return hr;
        }
      } else if (ServerNotStartable(reply)) {
        return CO_E_SERVER_EXEC_FAILURE;
      } else if (reply.error_name == bus::kErrorBusy || reply.error_name == bus::kErrorTooLarge) {
        // Refused over this process's or its user's limits: told at once.
        return HresultFromBusError(reply);
      }
      if (hr != CO_E_SERVER_STOPPING || std::chrono::steady_clock::now() > give_up) return hr;
      std::this_thread::sleep_for(20ms);
    }
  } catch (const CodecError& e) {
    return e.hr();
  } catch (const WireError&) {
    return RPC_E_INVALID_DATA;
  } catch (const bus::BusError&) {
    return CO_E_SERVER_EXEC_FAILURE;
  }
}

HRESULT TransportRuntime::PublishClassObject(REFCLSID clsid, IUnknown* factory, DWORD flags,
                                             DWORD cookie) {
  try {
    std::lock_guard lock(mu_);
    if (!service_) {
      service_ = ComTransport::Get().ExportService(
          kClassesPath, {kCreateInstance, kGetClassObject},
          [this](bus::IncomingCall call) { OnClassCall(std::move(call)); });
    }
    published_[cookie] = Published{clsid, ComPtr<IUnknown>(factory), ApartmentContext::Current(),
                                   (flags & ~REGCLS_SUSPENDED) == REGCLS_SINGLEUSE};
    ever_published_.insert(clsid);
    return S_OK;
  } catch (const bus::BusError&) {
    return CO_E_SERVER_EXEC_FAILURE;
  }
}

void TransportRuntime::WithdrawClassObject(DWORD cookie) {
  ComPtr<IUnknown> factory;  // released outside the lock
  std::lock_guard lock(mu_);
  auto found = published_.find(cookie);
  if (found == published_.end()) return;
  factory = std::move(found->second.factory);
  published_.erase(found);
}

void TransportRuntime::ApartmentEntered(Apartment) {}

void TransportRuntime::ApartmentLeft(Apartment apartment) {
  if (apartment == Apartment::kSingleThreaded) ApartmentContext::LeaveCurrent();
}

void TransportRuntime::ServerProcessReleased() {
  {
    std::lock_guard lock(mu_);
    released_ = true;
  }
  changed_.notify_all();
}

void TransportRuntime::WaitForServerEnd(std::chrono::milliseconds idle_limit,
                                        std::chrono::milliseconds linger) {
  std::unique_lock lock(mu_);
  // Offers the class objects again after the count fell to zero.
  const auto serve_on = [&] {
    released_ = false;
    lock.unlock();
    CoResumeClassObjects();
    lock.lock();
  };
  if (!changed_.wait_for(lock, idle_limit,
                         [&] { return released_ || requests_ > 0 || stop_waiting_; })) {
    return;
  }
  while (!stop_waiting_) {
    changed_.wait(lock, [&] { return (released_ && making_ == 0) || stop_waiting_; });
    if (stop_waiting_) return;
    if (ServerProcessLockCount() != 0) {
      // An object was made while the count reached zero: serve on.
      serve_on();
      continue;
    }
    if (linger.count() <= 0) return;
    // Linger: serve on while the count keeps falling to zero within the window.
    do {
      serve_on();
    } while (changed_.wait_for(lock, linger, [&] { return released_ || stop_waiting_; }) &&
             !stop_waiting_);
    if (stop_waiting_) return;
    if (ServerProcessLockCount() != 0) continue;  // clients hold objects again
    // Quiet for a whole window: stop offering, then look once more at objects
    // being made meanwhile (Make drops them once released_ is set).
    released_ = true;
    lock.unlock();
    CoSuspendClassObjects();
    lock.lock();
    changed_.wait(lock, [&] { return making_ == 0; });
    if (ServerProcessLockCount() == 0) return;
    serve_on();
  }
}

void TransportRuntime::StopWaitingForServerEnd() {
  {
    std::lock_guard lock(mu_);
    stop_waiting_ = true;
  }
  changed_.notify_all();
}

HRESULT TransportRuntime::NotOffered(REFCLSID clsid) {
  if (!ever_published_.contains(clsid)) return REGDB_E_CLASSNOTREG;
  // A used single-use class needs another server, which the bus starts only
  // once this one has given up the name (or is ending anyway).
  if (used_up_.contains(clsid) && !name_going_ && !released_) return CO_E_SERVER_EXEC_FAILURE;
  return CO_E_SERVER_STOPPING;
}

bool TransportRuntime::TakeServerName(const std::string& name) {
  {
    // Noted before it is taken: a request served as soon as the name is
    // visible may give it up again (a used single-use class) before
    // RequestName has returned here.
    std::lock_guard lock(mu_);
    server_name_ = name;
  }
  if (ComTransport::Get().bus().RequestName(name)) return true;
  std::lock_guard lock(mu_);
  server_name_.clear();
  return false;
}

void TransportRuntime::ReleaseServerName() {
  std::string name;
  {
    std::lock_guard lock(mu_);
    name = std::exchange(server_name_, {});
  }
  if (!name.empty()) ComTransport::Get().bus().ReleaseName(name);
}

void TransportRuntime::StopServingClasses() {
  std::unique_ptr<bus::BusExport> service;
  std::lock_guard lock(mu_);
  service = std::move(service_);
}

void TransportRuntime::OnClassCall(bus::IncomingCall call) {
  // Runs on the bus thread: find the class, then serve in its apartment.
  CLSID clsid{};
  try {
    WireReader in(call.payload());
    clsid = in.GetGuid();
  } catch (const WireError& e) {
    call.ReplyError(bus::kErrorFailed, e.what());
    return;
  }
  DWORD cookie = 0;
  std::shared_ptr<ApartmentContext> apartment = ApartmentContext::Multithreaded();
  {
    std::lock_guard lock(mu_);
    ++requests_;
    for (const auto& [key, entry] : published_) {
      if (entry.clsid == clsid) {
        cookie = key;
        apartment = entry.apartment;
      }
    }
  }
  changed_.notify_all();
  auto shared = std::make_shared<bus::IncomingCall>(std::move(call));
  apartment->Post([this, shared, cookie] { ServeClassCall(*shared, cookie); });
}

HRESULT TransportRuntime::Make(bus::IncomingCall& call, DWORD cookie, REFIID iid,
                               ComPtr<IUnknown>* object) {
  ComPtr<IUnknown> factory;
  CLSID clsid;
  bool single_use;
  {
    std::lock_guard lock(mu_);
    auto found = published_.find(cookie);
    if (found == published_.end()) return CO_E_SERVER_STOPPING;
    factory = found->second.factory;
    clsid = found->second.clsid;
    single_use = found->second.single_use;
  }
  // A single-use class object is withdrawn here, before it makes anything.
  if (!ClaimClassObject(cookie)) {
    std::lock_guard lock(mu_);
    return NotOffered(clsid);
  }
  bool give_up_name = false;
  {
    std::lock_guard lock(mu_);
    ++making_;
    if (single_use) {
      used_up_.insert(clsid);
      give_up_name = published_.empty() && !name_going_;
      name_going_ = name_going_ || give_up_name;
    }
  }
  if (give_up_name) ReleaseServerName();
  HRESULT hr;
  if (call.member() == kGetClassObject) {
    hr = factory->QueryInterface(iid, reinterpret_cast<void**>(object->GetAddressOf()));
  } else {
    ComPtr<IClassFactory> creator;
    hr = factory->QueryInterface(IID_IClassFactory,
                                 reinterpret_cast<void**>(creator.GetAddressOf()));
    if (SUCCEEDED(hr)) {
      hr = creator->CreateInstance(nullptr, iid, reinterpret_cast<void**>(object->GetAddressOf()));
    }
  }
  bool ending;
  {
    std::lock_guard lock(mu_);
    --making_;
    ending = released_;
  }
  changed_.notify_all();
  if (ending && SUCCEEDED(hr)) {
    // The server is going: the object must not outlive it in a client.
    object->reset();
    return CO_E_SERVER_STOPPING;
  }
  // A failed creation (an interface the object lacks, say) may itself have
  // ended the server: its own failure is the answer, not a retry.
  return hr;
}

// Request: CLSID, IID. Reply: HRESULT, then the object's reference.
void TransportRuntime::ServeClassCall(bus::IncomingCall& call, DWORD cookie) {
  WireWriter out;
  try {
    WireReader in(call.payload());
    const CLSID clsid = in.GetGuid();
    const IID iid = in.GetGuid();
    ComPtr<IUnknown> object;
    HRESULT hr = REGDB_E_CLASSNOTREG;
    if (cookie != 0) {
      hr = Make(call, cookie, iid, &object);
    } else {
      std::lock_guard lock(mu_);
      hr = NotOffered(clsid);
    }
    out.Put<HRESULT>(hr);
    if (SUCCEEDED(hr)) ComTransport::Get().MarshalInterface(out, object.Get(), iid, call.sender());
  } catch (const CodecError& e) {
    out.bytes().clear();
    out.Put<HRESULT>(e.hr());
  } catch (const WireError& e) {
    call.ReplyError(bus::kErrorFailed, e.what());
    return;
  }
  call.Reply(out.bytes());
}

}  // namespace pellam
