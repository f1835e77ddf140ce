// The process-wide registry of interface descriptors and type libraries.
//
// Code generated from an IDL file provides `Register<Name>Idl()`, which a
// program (or a library's initialisation) calls once before proxies for
// those interfaces are needed; registration is explicit because static
// registration objects in static libraries are dropped by the linker. The
// standard interfaces (IUnknown, IDispatch, IClassFactory, the error
// interfaces) are always present. Thread-safe; registering twice is harmless.
#pragma once

#include <span>
#include <vector>

#include "platform/com/interface_descriptor.h"

namespace pellam {

void RegisterInterfaces(std::span<const InterfaceDescriptor* const> interfaces);
void RegisterTypeLibrary(const TypeLibraryDescriptor& library);

// Null when no descriptor for `iid` is registered.
const InterfaceDescriptor* FindInterface(REFIID iid);
const TypeLibraryDescriptor* FindTypeLibrary(REFGUID libid);
std::vector<const TypeLibraryDescriptor*> RegisteredTypeLibraries();

}  // namespace pellam
