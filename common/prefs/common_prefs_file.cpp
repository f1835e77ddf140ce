/*
 * Turns a failed key creation into an exception before the base class is given a key.
 */
#include "common/prefs/common_prefs_file.h"

#include "platform/base/hresult_exception.h"

namespace pellam {

RegKey CommonPrefsFile::CreateOrThrow(std::u16string_view path, REGSAM access) {
  LSTATUS status = ERROR_SUCCESS;
  std::optional<RegKey> key = RegKey::Create(HKEY_CURRENT_USER, path, access, &status);
  // HRESULT_FROM_WIN32 of ERROR_SUCCESS is S_OK, so an empty key without an error code throws
  // ERROR_CANTWRITE.
  if (!key || !*key) {
    throw HresultException(HRESULT_FROM_WIN32(status == ERROR_SUCCESS ? ERROR_CANTWRITE : status));
  }
  return std::move(*key);
}

CommonPrefsFile::CommonPrefsFile()
    : RegistryInterfaceOnKey(CreateOrThrow(kCommonPreferencesKey, KEY_ALL_ACCESS)) {}

}  // namespace pellam
