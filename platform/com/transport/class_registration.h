// The registry entries of local-server classes: what activation reads (a
// class's server and bus name, a ProgID's class) and what a server program
// writes and removes for its classes. A class's entries are, under
// HKEY_CLASSES_ROOT:
//   CLSID\{clsid}                 = description
//   CLSID\{clsid}\LocalServer32   = program path, "BusName" = its bus name
//   CLSID\{clsid}\ProgID          = progid
//   <progid>                      = description
//   <progid>\CLSID                = {clsid}
// and the program has a D-Bus service file for its bus name. A class with a
// versioned ProgID also has <progid>.<version> (description, CLSID), which
// CLSID\{clsid}\ProgID names, and CLSID\{clsid}\VersionIndependentProgID
// = progid.
//
// Threading: any thread. Not guaranteed: atomicity across entries (a failed
// registration may leave some of them; unregistering removes them all).
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/guid.h"
#include "platform/base/hresult.h"

// HKEY_CLASSES_ROOT\<progid>\CLSID; CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);

namespace pellam {

// The activatable bus name of a server program: "org.pellam.Server." and the
// program's file name with characters a bus name cannot hold replaced by "_".
std::string BusNameForProgram(const std::filesystem::path& program);

// The bus name of the local server of `clsid` ("BusName" of LocalServer32,
// else derived from its program), or nothing when the class has no server.
std::optional<std::string> LocalServerBusName(REFCLSID clsid);

struct LocalServerClassInfo {
  CLSID clsid;
  std::u16string progid;  // without a version
  std::u16string description;
  std::u16string version;  // "1" for "<progid>.1"; empty for none
};

// One string value to write: HKEY_CLASSES_ROOT\<key>, value `name` (empty
// for the default value).
struct ClassRegistryValue {
  std::u16string key;
  std::u16string name;
  std::u16string value;
};

// The values that register `classes` served by `program`.
std::vector<ClassRegistryValue> ClassRegistryValues(std::span<const LocalServerClassInfo> classes,
                                                    const std::filesystem::path& program);

// Writes or removes `program`'s bus service file; STG_E_CANTSAVE, with the
// reason on standard error, when that fails. Removing a missing file is S_OK.
HRESULT WriteProgramServiceFile(const std::filesystem::path& program);
HRESULT RemoveProgramServiceFile(const std::filesystem::path& program);

// Writes the classes' registry values and the program's service file.
HRESULT RegisterLocalServer(std::span<const LocalServerClassInfo> classes,
                            const std::filesystem::path& program);
// Removes the classes' keys and the program's service file; S_OK when they
// were already gone.
HRESULT UnregisterLocalServer(std::span<const LocalServerClassInfo> classes,
                              const std::filesystem::path& program);

}  // namespace pellam
