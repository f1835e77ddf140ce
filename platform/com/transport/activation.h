// Creating objects by class: in this process when the class is registered
// here, else through its local server, which the session bus starts from its
// service file when it is not running. The class's server is found in the
// registry: HKEY_CLASSES_ROOT\CLSID\{clsid}\LocalServer32 holds the program
// and, as "BusName", its bus name (derived from the program's name when
// missing).
//
// Threading: any thread; waits as the calling thread's apartment waits.
// Not guaranteed: remote machines (CLSCTX_REMOTE_SERVER alone gives
// REGDB_E_CLASSNOTREG).
#pragma once

#include <filesystem>
#include <string>

#include "platform/com/transport/class_factory.h"

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID iid,
                         void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// HKEY_CLASSES_ROOT\<progid>\CLSID; CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);

namespace pellam {

// The activatable bus name of a server program: "org.pellam.Server." and the
// program's file name with characters a bus name cannot hold replaced by "_".
std::string BusNameForProgram(const std::filesystem::path& program);

}  // namespace pellam
