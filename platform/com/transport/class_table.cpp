/*
 * Holds the class objects this process has registered and creates instances from them for callers
 * on the bus. The exported service posts each request to an apartment, where the class is looked
 * up, its factory makes the object and a reference to it is marshaled into the reply.
 * Registrations, the suspended flag and the server lock count share one table and one mutex.
 * Dropping the last server lock suspends the table, and only CoResumeClassObjects lifts that.
 */
#include "platform/com/transport/class_table.h"

#include <map>
#include <mutex>

#include "platform/com/transport/com_transport.h"

namespace pellam {
namespace {

struct Registration {
  CLSID clsid;
  ComPtr<IUnknown> object;
  // CLSCTX_ bits; a lookup matches when it shares at least one of them.
  DWORD context;
  std::shared_ptr<Apartment> apartment;
};

struct ClassTable {
  std::mutex mu;
  std::map<DWORD, Registration> registrations;
  DWORD next_cookie = 1;
  bool suspended = false;
  ULONG locks = 0;
  std::function<void()> on_unlocked;
  std::unique_ptr<bus::BusExport> service;
};

ClassTable& Table() {
  static ClassTable table;
  return table;
}

// The map is ordered by cookie, so among several matches the lowest cookie wins. Call with the
// table's mutex held, and use the pointer only while it is: revoking erases the entry.
const Registration* Find(ClassTable& table, REFCLSID clsid, DWORD context) {
  for (const auto& [cookie, registration] : table.registrations) {
    if (registration.clsid == clsid && (registration.context & context)) return &registration;
  }
  return nullptr;
}

// Request: CLSID, IID. Reply: HRESULT, then the object's reference.
void ServeCreateInstance(bus::IncomingCall& call) {
  WireWriter out;
  try {
    WireReader in(call.payload());
    const CLSID clsid = in.GetGuid();
    const IID iid = in.GetGuid();
    ComPtr<IClassFactory> factory;
    // This answer stands when the table is suspended, as the lookup below is then skipped.
    HRESULT hr = CO_E_SERVER_STOPPING;
    {
      auto& table = Table();
      std::lock_guard lock(table.mu);
      if (!table.suspended) {
        const Registration* found = Find(table, clsid, CLSCTX_LOCAL_SERVER);
        hr = found ? found->object->QueryInterface(IID_IClassFactory,
                                                   reinterpret_cast<void**>(factory.GetAddressOf()))
                   : REGDB_E_CLASSNOTREG;
      }
    }
    ComPtr<IUnknown> object;
    if (SUCCEEDED(hr)) {
      // Runs after the mutex is released, because a factory may call CoAddRefServerProcess, which
      // locks it again. The reference in `factory` keeps the class object alive if it is revoked
      // meanwhile.
      hr = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(object.GetAddressOf()));
    }
    out.Put<HRESULT>(hr);
    if (SUCCEEDED(hr)) {
      ComTransport::Get().MarshalInterface(out, object.Get(), iid, call.sender());
    }
  } catch (const CodecError& e) {
    // Marshaling may fail after S_OK and part of a reference were written; clearing leaves a reply
    // of just the failing HRESULT.
    out.bytes().clear();
    out.Put<HRESULT>(e.hr());
  } catch (const WireError& e) {
    call.ReplyError(bus::kErrorFailed, e.what());
    return;
  }
  call.Reply(out.bytes());
}

}  // namespace

ComPtr<IUnknown> FindRegisteredClass(REFCLSID clsid, DWORD context) {
  auto& table = Table();
  std::lock_guard lock(table.mu);
  if (table.suspended) return nullptr;
  const Registration* found = Find(table, clsid, context);
  // The returned reference is taken before the lock is released, so a concurrent revoke cannot
  // free the object first.
  return found ? found->object : nullptr;
}

void ExportClassTable() {
  auto& table = Table();
  std::lock_guard lock(table.mu);
  // A repeated call keeps the existing export.
  if (table.service) return;
  table.service = ComTransport::Get().ExportService(
      kClassTablePath, {kCreateInstanceMember}, [](bus::IncomingCall call) {
        // Objects are made in the apartment their class was registered from.
        std::shared_ptr<Apartment> apartment = Apartment::Multithreaded();
        {
          auto& t = Table();
          std::lock_guard lock(t.mu);
          if (!t.registrations.empty()) apartment = t.registrations.begin()->second.apartment;
        }
        auto shared = std::make_shared<bus::IncomingCall>(std::move(call));
        // The class is looked up only when the posted work runs, so a revoke or suspension in
        // between still takes effect.
        apartment->Post([shared] { ServeCreateInstance(*shared); });
      });
}

void UnexportClassTable() {
  // Declared before the lock so that it is destroyed after the unlock: the export's handler takes
  // the same mutex.
  std::unique_ptr<bus::BusExport> service;
  auto& table = Table();
  std::lock_guard lock(table.mu);
  service = std::move(table.service);
}

ULONG ServerProcessLocks() {
  auto& table = Table();
  std::lock_guard lock(table.mu);
  return table.locks;
}

void OnServerProcessUnlocked(std::function<void()> handler) {
  auto& table = Table();
  std::lock_guard lock(table.mu);
  table.on_unlocked = std::move(handler);
}

}  // namespace pellam

using pellam::Table;

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags,
                              DWORD* cookie) {
  if (!object || !cookie) return E_INVALIDARG;
  auto& table = Table();
  std::lock_guard lock(table.mu);
  *cookie = table.next_cookie++;
  table.registrations.emplace(
      *cookie, pellam::Registration{clsid, object, context, pellam::Apartment::Current()});
  // Suspends the whole table, including classes registered earlier, not just this one.
  if (flags & REGCLS_SUSPENDED) table.suspended = true;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  // Outlives the lock, so the final release, which may run the object's destructor, happens with
  // the mutex free.
  pellam::ComPtr<IUnknown> released;
  auto& table = Table();
  std::lock_guard lock(table.mu);
  auto found = table.registrations.find(cookie);
  if (found == table.registrations.end()) return E_INVALIDARG;
  released = std::move(found->second.object);
  table.registrations.erase(found);
  return S_OK;
}

HRESULT CoSuspendClassObjects() {
  auto& table = Table();
  std::lock_guard lock(table.mu);
  table.suspended = true;
  return S_OK;
}

HRESULT CoResumeClassObjects() {
  auto& table = Table();
  std::lock_guard lock(table.mu);
  table.suspended = false;
  return S_OK;
}

ULONG CoAddRefServerProcess() {
  auto& table = Table();
  std::lock_guard lock(table.mu);
  return ++table.locks;
}

ULONG CoReleaseServerProcess() {
  std::function<void()> handler;
  ULONG left = 0;
  {
    auto& table = Table();
    std::lock_guard lock(table.mu);
    // A release without a matching lock leaves the count at 0 instead of wrapping, but still
    // suspends the table and runs the handler again.
    if (table.locks > 0) --table.locks;
    left = table.locks;
    if (left == 0) {
      // Set under the same lock that brings the count to 0, so no new lookup succeeds between the
      // last release and the handler. With two locks, the first release returns 1 and does
      // neither.
      table.suspended = true;
      handler = table.on_unlocked;
    }
  }
  // Called on a copy with the mutex free, so the handler may revoke classes or call other
  // functions of this table.
  if (handler) handler();
  return left;
}
