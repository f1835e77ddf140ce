/*
 * Writes and removes category keys through RegKey and the registry calls, turning each status into
 * an HRESULT. Registering creates what is missing, and unregistering treats what is missing as
 * done.
 */
#include "platform/registry/component_categories.h"

#include <cstdio>
#include <cstring>

#include "platform/registry/reg_key.h"

namespace pellam {
namespace {

constexpr std::u16string_view kImplemented = u"Implemented Categories";

std::u16string CategoryKey(REFGUID catid) {
  return u"Component Categories\\" + GuidToU16String(catid);
}

std::u16string ClassKey(REFCLSID clsid) {
  return u"CLSID\\" + GuidToU16String(clsid);
}

// Makes removal repeatable: a key that was not there counts as removed, and other failures pass
// through.
LSTATUS Absent(LSTATUS status) {
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

HRESULT RegisterCategory(REFGUID catid, LCID locale, std::u16string_view description) {
  LSTATUS status = ERROR_SUCCESS;
  auto key = RegKey::Create(HKEY_CLASSES_ROOT, CategoryKey(catid), KEY_ALL_ACCESS, &status);
  if (!key) return HRESULT_FROM_WIN32(status);
  char name[16];
  // The value name is hex without prefix or padding, so locale 0x0409 becomes "409".
  std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(locale));
  return HRESULT_FROM_WIN32(
      key->WriteString(std::u16string(name, name + std::strlen(name)), description));
}

HRESULT UnregisterCategory(REFGUID catid) {
  return HRESULT_FROM_WIN32(Absent(RegDeleteTree(HKEY_CLASSES_ROOT, CategoryKey(catid).c_str())));
}

HRESULT RegisterClassCategories(REFCLSID clsid, std::span<const GUID> catids) {
  LSTATUS status = ERROR_SUCCESS;
  auto key =
      RegKey::Create(HKEY_CLASSES_ROOT, ClassKey(clsid) + u"\\" + std::u16string(kImplemented),
                     KEY_ALL_ACCESS, &status);
  if (!key) return HRESULT_FROM_WIN32(status);
  // Stops at the first failure, and categories created before it stay. An empty list still creates
  // the parent key.
  for (const GUID& catid : catids) {
    if (!RegKey::Create(key->get(), GuidToU16String(catid), KEY_ALL_ACCESS, &status)) {
      return HRESULT_FROM_WIN32(status);
    }
  }
  return S_OK;
}

HRESULT UnregisterClassCategories(REFCLSID clsid, std::span<const GUID> catids) {
  LSTATUS status = ERROR_SUCCESS;
  auto key = RegKey::Open(HKEY_CLASSES_ROOT, ClassKey(clsid), KEY_ALL_ACCESS, &status);
  if (!key) return HRESULT_FROM_WIN32(Absent(status));
  auto implemented = RegKey::Open(key->get(), kImplemented, KEY_ALL_ACCESS, &status);
  if (!implemented) return HRESULT_FROM_WIN32(Absent(status));
  // Each category is removed with whatever lies below it; a failure leaves the later ones in
  // place.
  for (const GUID& catid : catids) {
    status = Absent(RegDeleteTree(implemented->get(), GuidToU16String(catid).c_str()));
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  }
  // Categories not in the list, or stray values, keep the parent key alive.
  if (!implemented->SubkeyNames().empty() || !implemented->ValueNames().empty()) return S_OK;
  // The handle is closed before its own key is deleted through the class key.
  implemented->Close();
  return HRESULT_FROM_WIN32(Absent(RegDeleteKey(key->get(), std::u16string(kImplemented).c_str())));
}

}  // namespace pellam
