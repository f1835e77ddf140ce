// The COM runtime of one process: thread initialisation, the table of
// class objects this process registered, and creating objects from them.
//
// CoInitializeEx puts the calling thread in a single-threaded or the
// multithreaded apartment (counted; a different model on the same thread
// gives RPC_E_CHANGED_MODE). A thread that never initialised may still use
// COM while some thread holds the multithreaded apartment, as on Windows.
// CoGetClassObject and CoCreateInstance look in this process's table
// first; classes served by other processes are reached through the runtime
// extension the local-server transport installs. Thread-safe.
#pragma once

#include <memory>

#include "platform/com/unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD REGCLS_MULTI_SEPARATE = 2;
inline constexpr DWORD REGCLS_SUSPENDED = 4;

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// S_OK the first time on a thread, S_FALSE again with the same model,
// RPC_E_CHANGED_MODE with another (which must not be balanced).
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
HRESULT CoInitialize(void* reserved);
// Balances one successful CoInitializeEx of this thread.
void CoUninitialize();

// Registers `factory` as the class object of `clsid` in `clsctx`.
// In-process requests find registrations for CLSCTX_INPROC_SERVER and, with
// REGCLS_MULTIPLEUSE, CLSCTX_LOCAL_SERVER; a REGCLS_SINGLEUSE registration
// answers one request; a REGCLS_SUSPENDED one answers none before
// CoResumeClassObjects. Local-server registrations are handed to the runtime
// extension to export.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD clsctx, DWORD flags,
                              DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// Stops every registration answering requests (in-process ones and those of
// other processes) until CoResumeClassObjects.
HRESULT CoSuspendClassObjects();
HRESULT CoResumeClassObjects();
// `server_info` must be null (no remote machines).
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* server_info, REFIID iid, void** out);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** out);

// The server process's lock count (objects and LockServer calls keep the
// process alive). CoReleaseServerProcess returns the count left; reaching
// zero suspends the class objects (a new activation then starts a new
// server) and tells the runtime extension, which shuts the server down.
ULONG CoAddRefServerProcess();
ULONG CoReleaseServerProcess();

namespace pellam {

enum class Apartment { kNone, kSingleThreaded, kMultiThreaded };

// The calling thread's apartment (kMultiThreaded also for a thread that did
// not initialise while the multithreaded apartment exists).
Apartment CurrentApartment();

// The server process's lock count now.
ULONG ServerProcessLockCount();

// What the local-server transport adds to the runtime. Calls arrive on the
// thread that made the COM call and must not call back into the class table
// under the extension's own locks.
class ComRuntimeExtension {
 public:
  virtual ~ComRuntimeExtension() = default;
  // The class object of a class this process does not serve, for a request
  // with CLSCTX_LOCAL_SERVER; REGDB_E_CLASSNOTREG when there is none.
  virtual HRESULT GetClassObject(REFCLSID clsid, DWORD clsctx, REFIID iid, void** out) = 0;
  // A new object of such a class (one request to its server, which is
  // started when it is not running).
  virtual HRESULT CreateInstance(REFCLSID clsid, DWORD clsctx, REFIID iid, void** out) = 0;
  // Exports a class object registered for CLSCTX_LOCAL_SERVER (once it is
  // not suspended); a failure is returned by CoRegisterClassObject or
  // CoResumeClassObjects.
  virtual HRESULT PublishClassObject(REFCLSID clsid, IUnknown* factory, DWORD flags,
                                     DWORD cookie) = 0;
  virtual void WithdrawClassObject(DWORD cookie) = 0;
  // The calling thread entered or left an apartment.
  virtual void ApartmentEntered(Apartment apartment) = 0;
  virtual void ApartmentLeft(Apartment apartment) = 0;
  // The server lock count fell to zero.
  virtual void ServerProcessReleased() = 0;
};

// For a request of another process for the class object registered under
// `cookie`: false when that registration no longer answers (revoked,
// suspended, or single-use and used). A single-use registration answers
// this one request and is withdrawn from the extension before this returns.
// Call it outside the extension's own locks.
bool ClaimClassObject(DWORD cookie);

// Installs the extension (null removes it). Install it before registering
// class objects: earlier local-server registrations are not handed to it.
void SetComRuntimeExtension(std::shared_ptr<ComRuntimeExtension> extension);

}  // namespace pellam
