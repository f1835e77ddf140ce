// Registers a type library, described by its library descriptor, in
// HKEY_CLASSES_ROOT:
//   TypeLib\{LIBID}\<major>.<minor>           = help string (or name); hex version
//   TypeLib\{LIBID}\<version>\0\linux         = the module that carries it
//   TypeLib\{LIBID}\<version>\FLAGS           = "0"
//   TypeLib\{LIBID}\<version>\HELPDIR         = the module's folder
//   Interface\{IID}                           = the interface's name
//   Interface\{IID}\ProxyStubClsid32          = the automation marshaler
//   Interface\{IID}\TypeLib                   = {LIBID}, "Version" = <version>
// Any thread. Not kept: type information itself (descriptors are compiled in).
#pragma once

#include <filesystem>

#include "platform/base/hresult.h"
#include "platform/com/interface_descriptor.h"

namespace pellam {

// S_OK, or a registry failure as HRESULT_FROM_WIN32.
HRESULT RegisterTypeLibraryKeys(const TypeLibraryDescriptor& library,
                                const std::filesystem::path& module);
// Removes the library's version key (and the library's key when no other
// version is left) and the interface keys that name this library.
// A library not registered is not an error.
HRESULT UnregisterTypeLibraryKeys(const TypeLibraryDescriptor& library);

}  // namespace pellam
