// The running object table: objects a process offers to others by name,
// either by class (RegisterActiveObject) or by class and file (the file
// moniker a document's object is known by). Each registration owns a bus
// name derived from a hash of its normalised name; a look-up asks that name
// without starting anything, so a registrant that crashed vanishes with its
// bus connection.
//
// A strong registration (ACTIVEOBJECT_STRONG, ROTFLAGS_REGISTRATIONKEEPSALIVE)
// holds its object, and so its server, until it is revoked. A weak one
// (ACTIVEOBJECT_WEAK, a file registration without that flag) holds it only
// until the last reference another process held is released: then it is
// revoked by itself, and the object and its server may end. A weak
// registration made while no other process holds the object holds it until
// one has held it and let go.
//
// Threading: any thread. Not guaranteed: two processes registering the same
// name (the second gets MK_S_MONIKERALREADYREGISTERED and is not found).
#pragma once

#include <filesystem>

#include "platform/com/unknown.h"

inline constexpr HRESULT MK_S_MONIKERALREADYREGISTERED = pellam::detail::Hr(0x000401E7);

inline constexpr DWORD ACTIVEOBJECT_STRONG = 0x0;
inline constexpr DWORD ACTIVEOBJECT_WEAK = 0x1;
inline constexpr DWORD ROTFLAGS_REGISTRATIONKEEPSALIVE = 0x1;

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* cookie);
HRESULT RevokeActiveObject(DWORD cookie, void* reserved);
// MK_E_UNAVAILABLE when no process has an object of `clsid` registered.
HRESULT GetActiveObject(REFCLSID clsid, void* reserved, IUnknown** out);

namespace pellam {

// Registers `object` as the running object of `clsid` for `file` (made
// absolute and normal, so every spelling of one path finds it), weakly
// unless `rot_flags` has ROTFLAGS_REGISTRATIONKEEPSALIVE; revoked with
// RevokeActiveObject.
HRESULT RegisterActiveFileObject(IUnknown* object, REFCLSID clsid,
                                 const std::filesystem::path& file, DWORD rot_flags,
                                 DWORD* cookie);
HRESULT GetActiveFileObject(REFCLSID clsid, const std::filesystem::path& file, IUnknown** out);

}  // namespace pellam
