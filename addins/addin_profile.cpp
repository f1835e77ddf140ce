/*
 * Reads and writes single values under one per-user registry key, which every call opens for
 * itself, so no handle is kept between calls. Reads and deletions only open the key; writes create
 * it when it is missing.
 */
#include "addins/addin_profile.h"

#include "common/prefs/product_key.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

std::u16string InstalledKey() {
  return AddinProfile::ProgramKey() + u"\\Installed";
}

}  // namespace

std::u16string AddinProfile::ProgramKey() {
  return std::u16string(kProductKey) + u"\\AddinManager";
}

// Integers are stored as unsigned DWORDs and cast back, so -1 is written as FFFFFFFF and reads as
// -1 again.
int AddinProfile::ReadInt(std::string_view entry, int fallback) const {
  auto key = RegKey::Open(HKEY_CURRENT_USER, InstalledKey());
  if (!key) return fallback;
  auto value = key->ReadDword(ToUtf16(entry));
  return value ? static_cast<int>(*value) : fallback;
}

// A missing key, a missing value and a stored empty string all read as empty; a caller cannot tell
// them apart.
std::string AddinProfile::ReadString(std::string_view entry) const {
  auto key = RegKey::Open(HKEY_CURRENT_USER, InstalledKey());
  if (!key) return {};
  auto value = key->ReadString(ToUtf16(entry));
  return value ? ToUtf8(*value) : std::string();
}

void AddinProfile::WriteInt(std::string_view entry, int value) const {
  if (auto key = RegKey::Create(HKEY_CURRENT_USER, InstalledKey())) {
    (void)key->WriteDword(ToUtf16(entry), static_cast<DWORD>(value));
  }
}

void AddinProfile::WriteString(std::string_view entry, std::string_view value) const {
  if (auto key = RegKey::Create(HKEY_CURRENT_USER, InstalledKey())) {
    (void)key->WriteString(ToUtf16(entry), ToUtf16(value));
  }
}

void AddinProfile::DeleteValue(std::string_view entry) const {
  // Opened rather than created: with no key there is nothing to delete. Deleting needs more than
  // read access, hence the explicit rights.
  if (auto key = RegKey::Open(HKEY_CURRENT_USER, InstalledKey(), KEY_ALL_ACCESS)) {
    (void)key->DeleteValue(ToUtf16(entry));
  }
}

}  // namespace pellam::addins
