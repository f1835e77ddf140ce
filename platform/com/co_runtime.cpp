/*
 * Keeps the process's table of class objects and each thread's apartment count, and answers class
 * lookups from the table before turning to the runtime extension, if one is set, for local-server
 * requests. The table, the cookies and the extension pointer share one mutex; the thread and
 * server-lock counts are atomic. Functions copy what they need under the mutex and call factories
 * and the extension after releasing it, because such a call may come back into this code and the
 * mutex is not recursive. Registering and creating need an initialized apartment.
 */
#include "platform/com/co_runtime.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/idl/standard.h"

namespace {

using pellam::Apartment;

struct ThreadState {
  // Successful CoInitializeEx calls not yet balanced by CoUninitialize; `apartment` is kNone while
  // this is 0.
  int count = 0;
  Apartment apartment = Apartment::kNone;
};

thread_local ThreadState thread_state;

struct Registration {
  DWORD cookie;
  CLSID clsid;
  pellam::ComPtr<IUnknown> factory;
  DWORD clsctx;
  DWORD flags;
  bool suspended;
  bool used;  // a single-use registration that answered its request
};

struct Runtime {
  std::mutex mutex;
  std::vector<Registration> registrations;
  // Starts at 1, so 0 can mean "no registration" to callers and in FindClassObject.
  DWORD next_cookie = 1;
  std::shared_ptr<pellam::ComRuntimeExtension> extension;
  std::atomic<int> multithreaded_threads{0};
  std::atomic<ULONG> server_locks{0};
};

Runtime& TheRuntime() {
  static Runtime runtime;
  return runtime;
}

// Returns an owning copy, so the extension stays alive through the caller's use even if another
// thread replaces it.
std::shared_ptr<pellam::ComRuntimeExtension> Extension() {
  Runtime& r = TheRuntime();
  std::lock_guard lock(r.mutex);
  return r.extension;
}

bool Initialized() {
  return pellam::CurrentApartment() != Apartment::kNone;
}

// A local-server registration can also serve requests from inside its own process, but not when it
// is single-use: a request for CLSCTX_INPROC_SERVER alone then finds no match here.
bool Answers(const Registration& reg, DWORD clsctx) {
  if (reg.suspended || reg.used) return false;
  if ((clsctx & CLSCTX_INPROC_SERVER) &&
      ((reg.clsctx & CLSCTX_INPROC_SERVER) ||
       ((reg.clsctx & CLSCTX_LOCAL_SERVER) && reg.flags == REGCLS_MULTIPLEUSE))) {
    return true;
  }
  return (clsctx & CLSCTX_LOCAL_SERVER) && (reg.clsctx & CLSCTX_LOCAL_SERVER);
}

bool SingleUse(const Registration& reg) {
  // REGCLS_SINGLEUSE is 0 and cannot be tested as a bit, so the suspended bit is masked off and
  // the rest compared.
  return (reg.flags & ~REGCLS_SUSPENDED) == REGCLS_SINGLEUSE;
}

// Marks a single-use registration used; true when other processes were
// offered it and must no longer be.
bool UseUp(Registration& reg) {
  if (!SingleUse(reg)) return false;
  reg.used = true;
  return (reg.clsctx & CLSCTX_LOCAL_SERVER) != 0;
}

// The registered class object for `clsid`, the latest registration first.
pellam::ComPtr<IUnknown> FindClassObject(REFCLSID clsid, DWORD clsctx) {
  Runtime& r = TheRuntime();
  pellam::ComPtr<IUnknown> found;
  DWORD withdrawn = 0;
  std::shared_ptr<pellam::ComRuntimeExtension> extension;
  {
    std::lock_guard lock(r.mutex);
    // Used and suspended entries are passed over in favour of older ones. With single-use cookies
    // 1 and 2 for one class, the first matching request gets 2, the second gets 1 and the third
    // finds nothing.
    for (auto it = r.registrations.rbegin(); it != r.registrations.rend(); ++it) {
      if (it->clsid == clsid && Answers(*it, clsctx)) {
        if (UseUp(*it)) withdrawn = it->cookie;
        found = it->factory;
        break;
      }
    }
    extension = r.extension;
  }
  if (extension && withdrawn) extension->WithdrawClassObject(withdrawn);
  return found;
}

}  // namespace

HRESULT CoInitializeEx(void*, DWORD coinit) {
  Apartment wanted =
      (coinit & COINIT_APARTMENTTHREADED) ? Apartment::kSingleThreaded : Apartment::kMultiThreaded;
  ThreadState& t = thread_state;
  if (t.count > 0) {
    // A refused change of mode is not counted and so must not be balanced by CoUninitialize,
    // whereas S_FALSE below is counted and must be.
    if (t.apartment != wanted) return RPC_E_CHANGED_MODE;
    ++t.count;
    return S_FALSE;
  }
  t.count = 1;
  t.apartment = wanted;
  if (wanted == Apartment::kMultiThreaded) ++TheRuntime().multithreaded_threads;
  if (auto extension = Extension()) extension->ApartmentEntered(wanted);
  return S_OK;
}

HRESULT CoInitialize(void* reserved) {
  return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
  ThreadState& t = thread_state;
  // Only the last balanced call leaves the apartment: after two initializations the first call
  // goes from 2 to 1 and returns. A call at 0 is ignored.
  if (t.count == 0 || --t.count > 0) return;
  Apartment left = t.apartment;
  // Cleared before the extension is told, so the thread no longer counts as being in the apartment
  // during ApartmentLeft.
  t.apartment = Apartment::kNone;
  if (left == Apartment::kMultiThreaded) --TheRuntime().multithreaded_threads;
  if (auto extension = Extension()) extension->ApartmentLeft(left);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD clsctx, DWORD flags,
                              DWORD* cookie) {
  if (!cookie) return E_INVALIDARG;
  *cookie = 0;
  if (!factory || !(clsctx & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER))) return E_INVALIDARG;
  if (!Initialized()) return CO_E_NOTINITIALIZED;
  Runtime& r = TheRuntime();
  DWORD id;
  std::shared_ptr<pellam::ComRuntimeExtension> extension;
  {
    std::lock_guard lock(r.mutex);
    id = r.next_cookie++;
    // Entered in the table before it is published, so that ClaimClassObject can find the cookie as
    // soon as the extension offers it to others.
    r.registrations.push_back(
        Registration{id, clsid, factory, clsctx, flags, (flags & REGCLS_SUSPENDED) != 0, false});
    extension = r.extension;
  }
  // A suspended registration is not offered yet; CoResumeClassObjects publishes it later.
  if (extension && (clsctx & CLSCTX_LOCAL_SERVER) && !(flags & REGCLS_SUSPENDED)) {
    HRESULT hr = extension->PublishClassObject(clsid, factory, flags, id);
    if (FAILED(hr)) {
      // Takes the entry out again, and the caller's cookie stays 0. Revoking also sends the
      // extension a withdrawal for the cookie it failed to publish.
      CoRevokeClassObject(id);
      return hr;
    }
  }
  *cookie = id;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  Runtime& r = TheRuntime();
  pellam::ComPtr<IUnknown> factory;  // released outside the lock
  std::shared_ptr<pellam::ComRuntimeExtension> extension;
  bool published = false;
  {
    std::lock_guard lock(r.mutex);
    auto it = std::find_if(r.registrations.begin(), r.registrations.end(),
                           [&](const Registration& reg) { return reg.cookie == cookie; });
    if (it == r.registrations.end()) return E_INVALIDARG;
    // Moved out so that erasing the entry does not release the factory under the mutex, where a
    // destructor that calls back into the runtime would deadlock.
    factory = std::move(it->factory);
    published = (it->clsctx & CLSCTX_LOCAL_SERVER) && !it->suspended;
    r.registrations.erase(it);
    extension = r.extension;
  }
  if (extension && published) extension->WithdrawClassObject(cookie);
  return S_OK;
}

HRESULT CoSuspendClassObjects() {
  Runtime& r = TheRuntime();
  std::vector<DWORD> withdrawn;
  std::shared_ptr<pellam::ComRuntimeExtension> extension;
  {
    std::lock_guard lock(r.mutex);
    for (Registration& reg : r.registrations) {
      if (reg.suspended) continue;
      // All entries are marked under one lock before any withdrawal, so lookups in this process
      // stop finding them at once.
      reg.suspended = true;
      if (reg.clsctx & CLSCTX_LOCAL_SERVER) withdrawn.push_back(reg.cookie);
    }
    extension = r.extension;
  }
  if (extension) {
    for (DWORD cookie : withdrawn) extension->WithdrawClassObject(cookie);
  }
  return S_OK;
}

HRESULT CoResumeClassObjects() {
  Runtime& r = TheRuntime();
  // Copies hold their own factory references, which stay valid during publishing even if another
  // thread revokes the registration.
  std::vector<Registration> resumed;
  std::shared_ptr<pellam::ComRuntimeExtension> extension;
  {
    std::lock_guard lock(r.mutex);
    for (Registration& reg : r.registrations) {
      if (reg.suspended) {
        reg.suspended = false;
        // A used single-use entry loses its suspended mark but is not offered again.
        if ((reg.clsctx & CLSCTX_LOCAL_SERVER) && !reg.used) resumed.push_back(reg);
      }
    }
    extension = r.extension;
  }
  if (!extension) return S_OK;
  for (const Registration& reg : resumed) {
    HRESULT hr = extension->PublishClassObject(reg.clsid, reg.factory.Get(), reg.flags, reg.cookie);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* server_info, REFIID iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (server_info) return E_INVALIDARG;
  if (!Initialized()) return CO_E_NOTINITIALIZED;
  // The lookup alone uses up a single-use registration, whatever QueryInterface then answers.
  if (pellam::ComPtr<IUnknown> factory = FindClassObject(clsid, clsctx)) {
    return factory->QueryInterface(iid, out);
  }
  if (clsctx & CLSCTX_LOCAL_SERVER) {
    if (auto extension = Extension()) return extension->GetClassObject(clsid, clsctx, iid, out);
  }
  return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!Initialized()) return CO_E_NOTINITIALIZED;
  if (pellam::ComPtr<IUnknown> object = FindClassObject(clsid, clsctx)) {
    pellam::ComPtr<IClassFactory> factory;
    HRESULT hr =
        object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr)) return hr;
    // `outer` is passed on, leaving the decision on aggregation to the factory.
    return factory->CreateInstance(outer, iid, out);
  }
  if (clsctx & CLSCTX_LOCAL_SERVER) {
    if (auto extension = Extension()) {
      // Objects of another process cannot be aggregated.
      if (outer) return CLASS_E_NOAGGREGATION;
      return extension->CreateInstance(clsid, clsctx, iid, out);
    }
  }
  return REGDB_E_CLASSNOTREG;
}

ULONG CoAddRefServerProcess() {
  return ++TheRuntime().server_locks;
}

ULONG CoReleaseServerProcess() {
  Runtime& r = TheRuntime();
  ULONG n = r.server_locks.load();
  // A plain decrement at 0 would wrap to the largest ULONG. When another thread changes the count
  // first, the exchange reloads `n` and the test for 0 runs again.
  do {
    if (n == 0) return 0;  // unbalanced: nothing to release
  } while (!r.server_locks.compare_exchange_weak(n, n - 1));
  // Only the step from 1 to 0 gets here. Class objects are suspended before the extension hears of
  // it, so lookups no longer hand them out by then.
  if (n == 1) {
    CoSuspendClassObjects();
    if (auto extension = Extension()) extension->ServerProcessReleased();
  }
  return n - 1;
}

namespace pellam {

Apartment CurrentApartment() {
  if (thread_state.count > 0) return thread_state.apartment;
  // A thread that never initialized counts as multithreaded while at least one other thread is in
  // that apartment, so it may register and create objects too.
  return TheRuntime().multithreaded_threads > 0 ? Apartment::kMultiThreaded : Apartment::kNone;
}

ULONG ServerProcessLockCount() {
  return TheRuntime().server_locks.load();
}

// Tells whether the registration may answer a request now. For a single-use one, test and marking
// happen under one lock, so of two simultaneous claims just one gets true.
bool ClaimClassObject(DWORD cookie) {
  Runtime& r = TheRuntime();
  std::shared_ptr<ComRuntimeExtension> extension;
  {
    std::lock_guard lock(r.mutex);
    auto it = std::find_if(r.registrations.begin(), r.registrations.end(),
                           [&](const Registration& reg) { return reg.cookie == cookie; });
    if (it == r.registrations.end() || it->suspended || it->used) return false;
    // False here means there is nothing to withdraw, not that the claim failed.
    if (!UseUp(*it)) return true;
    extension = r.extension;
  }
  if (extension) extension->WithdrawClassObject(cookie);
  return true;
}

// The new extension is not told of class objects registered or apartments entered earlier, so set
// it before those calls if it must know of them.
void SetComRuntimeExtension(std::shared_ptr<ComRuntimeExtension> extension) {
  Runtime& r = TheRuntime();
  std::lock_guard lock(r.mutex);
  r.extension = std::move(extension);
}

}  // namespace pellam
