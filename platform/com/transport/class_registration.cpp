/*
 * Turns a class list and a program path into registry values and a D-Bus service file, and reads
 * those entries back for activation. Writing goes through ClassRegistryValues, which only builds
 * the list, and RegisterLocalServer, which stores it. BusNameForProgram is the shared point: the
 * name stored as BusName, the name of the service file and the fallback in LocalServerBusName all
 * come from it, so a change to its mapping also affects programs already registered.
 */
#include "platform/com/transport/class_registration.h"

#include <cstdio>

#include "platform/com/bus/service_file.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// A key that does not open reads as no value, so callers need only one check.
std::optional<std::u16string> ReadClassesString(std::u16string_view key, std::u16string_view name) {
  auto opened = RegKey::Open(HKEY_CLASSES_ROOT, key);
  return opened ? opened->ReadString(name) : std::nullopt;
}

std::u16string ClassKey(REFCLSID clsid) {
  return u"CLSID\\" + GuidToU16String(clsid);
}

// The ProgID the class's key names: with its version when it has one.
std::u16string VersionedProgId(const LocalServerClassInfo& c) {
  return c.version.empty() ? c.progid : c.progid + u"." + c.version;
}

}  // namespace

// The stem loses only the last extension: "my-app.v2.exe" gives "my_app_v2", and "7zip" gives
// "_7zip", since an element of a bus name must not begin with a digit. Programs whose stems differ
// only in replaced characters, or only in directory, share a name.
std::string BusNameForProgram(const std::filesystem::path& program) {
  std::string name = program.stem().string();
  for (char& c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) c = '_';
  }
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name = "_" + name;
  return "org.pellam.Server." + name;
}

std::optional<std::string> LocalServerBusName(REFCLSID clsid) {
  const std::u16string key = ClassKey(clsid) + u"\\LocalServer32";
  // An empty BusName counts as absent and falls through to the program path.
  if (auto name = ReadClassesString(key, u"BusName"); name && !name->empty()) {
    return ToUtf8(*name);
  }
  auto program = ReadClassesString(key, u"");
  if (!program || program->empty()) return std::nullopt;
  std::string path = ToUtf8(*program);
  // The command line may carry switches after a quoted program.
  if (path.front() == '"') path = path.substr(1, path.find('"', 1) - 1);
  return BusNameForProgram(path);
}

// Gives six values for a class without a version and nine with one. For progid "A.B" and version
// "1", ProgID names "A.B.1", and both "A.B" and "A.B.1" lead to the CLSID.
std::vector<ClassRegistryValue> ClassRegistryValues(std::span<const LocalServerClassInfo> classes,
                                                    const std::filesystem::path& program) {
  const std::u16string server = ToUtf16(program.string());
  const std::u16string bus_name = ToUtf16(BusNameForProgram(program));
  std::vector<ClassRegistryValue> values;
  for (const auto& c : classes) {
    const std::u16string key = ClassKey(c.clsid);
    values.push_back({key, u"", c.description});
    values.push_back({key + u"\\LocalServer32", u"", server});
    values.push_back({key + u"\\LocalServer32", u"BusName", bus_name});
    values.push_back({key + u"\\ProgID", u"", VersionedProgId(c)});
    if (!c.version.empty()) {
      values.push_back({key + u"\\VersionIndependentProgID", u"", c.progid});
      values.push_back({VersionedProgId(c), u"", c.description});
      values.push_back({VersionedProgId(c) + u"\\CLSID", u"", GuidToU16String(c.clsid)});
    }
    values.push_back({c.progid, u"", c.description});
    values.push_back({c.progid + u"\\CLSID", u"", GuidToU16String(c.clsid)});
  }
  return values;
}

HRESULT WriteProgramServiceFile(const std::filesystem::path& program) {
  try {
    bus::WriteServiceFile(BusNameForProgram(program), program);
    return S_OK;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return STG_E_CANTSAVE;
  }
}

HRESULT RemoveProgramServiceFile(const std::filesystem::path& program) {
  try {
    bus::RemoveServiceFile(BusNameForProgram(program));
    return S_OK;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return STG_E_CANTSAVE;
  }
}

// The service file comes last, so it is written only once every registry value is stored.
HRESULT RegisterLocalServer(std::span<const LocalServerClassInfo> classes,
                            const std::filesystem::path& program) {
  for (const auto& v : ClassRegistryValues(classes, program)) {
    auto key = RegKey::Create(HKEY_CLASSES_ROOT, v.key, KEY_WRITE);
    if (!key) return E_ACCESSDENIED;
    if (LSTATUS status = key->WriteString(v.name, v.value); status != ERROR_SUCCESS) {
      return HRESULT_FROM_WIN32(status);
    }
  }
  return WriteProgramServiceFile(program);
}

HRESULT UnregisterLocalServer(std::span<const LocalServerClassInfo> classes,
                              const std::filesystem::path& program) {
  for (const auto& c : classes) {
    // Deleting a tree takes the subkeys along, so LocalServer32 and ProgID need no step of their
    // own. Without a version the second and third keys are the same, and the repeated delete ends
    // in ERROR_FILE_NOT_FOUND, which is accepted below.
    for (const std::u16string& key : {ClassKey(c.clsid), VersionedProgId(c), c.progid}) {
      LSTATUS status = RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str());
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return HRESULT_FROM_WIN32(status);
      }
    }
  }
  return RemoveProgramServiceFile(program);
}

}  // namespace pellam

// Accepts versioned and plain ProgIDs alike, as both have a CLSID subkey. On failure `*clsid` is
// left untouched.
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  auto text = pellam::ReadClassesString(std::u16string(progid) + u"\\CLSID", u"");
  if (!text) return CO_E_CLASSSTRING;
  auto parsed = pellam::ParseGuid(std::u16string_view(*text));
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}
