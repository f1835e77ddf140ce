// The class objects this process serves (CoRegisterClassObject), found by
// CoGetClassObject in the process itself and by other processes through the
// bus path kClassTablePath, and the server process's lock count.
//
// When the lock count returns to zero the class objects are suspended at
// once, so that an activation arriving during shutdown gets
// CO_E_SERVER_STOPPING (and retries with a new process) instead of an object
// in a dying server. Threading: any thread.
// Not guaranteed: REGCLS_SINGLEUSE is served like REGCLS_MULTIPLEUSE.
#pragma once

#include <functional>

#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_factory.h"

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags,
                              DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
HRESULT CoSuspendClassObjects();
HRESULT CoResumeClassObjects();
ULONG CoAddRefServerProcess();
ULONG CoReleaseServerProcess();

namespace pellam {

inline constexpr char kClassTablePath[] = "/pellam/classes";
inline constexpr char kCreateInstanceMember[] = "CreateInstance";

// The class object registered in this process for `clsid` and `context`, or null.
ComPtr<IUnknown> FindRegisteredClass(REFCLSID clsid, DWORD context);
// Serves kClassTablePath on the bus (before the server takes its name), and
// stops serving it.
void ExportClassTable();
void UnexportClassTable();
ULONG ServerProcessLocks();
// Called whenever the lock count returns to zero (the server's cue to end).
void OnServerProcessUnlocked(std::function<void()> handler);

}  // namespace pellam
