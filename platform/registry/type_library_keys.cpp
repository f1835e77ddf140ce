/*
 * Writes and removes the HKEY_CLASSES_ROOT entries that let a type library and its interfaces be
 * found. Both directions build their paths with the same small helpers, so removal looks for
 * exactly the names that registration wrote. Registration writes the library's keys first and then
 * those of each interface, and stops at the first failure. Removal takes the interfaces first,
 * then the version, and last the library key if it has become empty.
 */
#include "platform/registry/type_library_keys.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/registry/reg_key.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// Interfaces described by a type library are marshaled from their descriptors.
constexpr GUID kAutomationMarshaler = MakeGuid("{00020424-0000-0000-C000-000000000046}");

// Both parts are hexadecimal without padding: version 10.1 becomes "a.1".
std::u16string Version(const TypeLibraryDescriptor& library) {
  char text[16];
  std::snprintf(text, sizeof text, "%x.%x", library.major_version, library.minor_version);
  return ToUtf16(text);
}

std::u16string LibraryKey(const TypeLibraryDescriptor& library) {
  return u"TypeLib\\" + GuidToU16String(library.libid);
}

std::u16string InterfaceKey(const InterfaceDescriptor& itf) {
  return u"Interface\\" + GuidToU16String(itf.iid);
}

// Lets a removal count as done when there was nothing to remove, so unregistering twice succeeds.
LSTATUS Absent(LSTATUS status) {
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// Creates `path` under HKEY_CLASSES_ROOT with its default value, and, when
// `name` is given, one named value.
LSTATUS SetKey(const std::u16string& path, std::u16string_view value, std::u16string_view name = {},
               std::u16string_view named_value = {}) {
  LSTATUS status = ERROR_SUCCESS;
  auto key = RegKey::Create(HKEY_CLASSES_ROOT, path, KEY_ALL_ACCESS, &status);
  if (!key) return status;
  status = key->WriteString(u"", value);
  // Runs only after the default value was stored, so the first error is the one returned.
  if (status == ERROR_SUCCESS && !name.empty()) status = key->WriteString(name, named_value);
  return status;
}

}  // namespace

HRESULT RegisterTypeLibraryKeys(const TypeLibraryDescriptor& library,
                                const std::filesystem::path& module) {
  const std::u16string version = Version(library);
  const std::u16string base = LibraryKey(library) + u"\\" + version;
  const std::u16string libid = GuidToU16String(library.libid);
  std::string_view title = library.help_string.empty() ? library.name : library.help_string;
  LSTATUS status = SetKey(base, ToUtf16(title));
  if (status == ERROR_SUCCESS) status = SetKey(base + u"\\0\\linux", ToUtf16(module.string()));
  if (status == ERROR_SUCCESS) status = SetKey(base + u"\\FLAGS", u"0");
  if (status == ERROR_SUCCESS) {
    status = SetKey(base + u"\\HELPDIR", ToUtf16(module.parent_path().string()));
  }
  // There is no rollback: keys written before a failure stay.
  for (const InterfaceDescriptor* itf : library.interfaces) {
    if (status != ERROR_SUCCESS) break;
    const std::u16string key = InterfaceKey(*itf);
    status = SetKey(key, ToUtf16(itf->name));
    if (status == ERROR_SUCCESS) {
      status = SetKey(key + u"\\ProxyStubClsid32", GuidToU16String(kAutomationMarshaler));
    }
    // The default value written here is what UnregisterTypeLibraryKeys compares to decide whether
    // the interface still belongs to this library.
    if (status == ERROR_SUCCESS) status = SetKey(key + u"\\TypeLib", libid, u"Version", version);
  }
  return HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterTypeLibraryKeys(const TypeLibraryDescriptor& library) {
  const std::u16string libid = GuidToU16String(library.libid);
  for (const InterfaceDescriptor* itf : library.interfaces) {
    const std::u16string key = InterfaceKey(*itf);
    auto owner = RegKey::Open(HKEY_CLASSES_ROOT, key + u"\\TypeLib");
    // Empty both when the key cannot be opened and when it has no default value; either way the
    // interface is skipped.
    auto named = owner ? owner->ReadString(u"") : std::nullopt;
    // An interface another library has claimed since is left to it.
    if (!named || !EqualsIgnoreCase(*named, libid)) continue;
    // Closes the handle to the TypeLib subkey before the tree that contains it is deleted.
    owner.reset();
    LSTATUS status = Absent(RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str()));
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  }
  LSTATUS status = ERROR_SUCCESS;
  auto lib = RegKey::Open(HKEY_CLASSES_ROOT, LibraryKey(library), KEY_ALL_ACCESS, &status);
  // A library key that is not there gives S_OK; another failure to open it is passed on.
  if (!lib) return HRESULT_FROM_WIN32(Absent(status));
  status = Absent(RegDeleteTree(lib->get(), Version(library).c_str()));
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  // With 1.0 and 2.0 registered, removing 1.0 leaves "2.0" here and the library key stays.
  if (!lib->SubkeyNames().empty()) return S_OK;
  lib->Close();
  return HRESULT_FROM_WIN32(Absent(RegDeleteTree(HKEY_CLASSES_ROOT, LibraryKey(library).c_str())));
}

}  // namespace pellam
