// CommonPrefsFile: the suite's shared per-user preferences key,
// HKEY_CURRENT_USER\Software\Halvorn_Corp\PellamV21\CommonPreferences, created
// when missing and held open (full access) for the holder's life. A key that
// cannot be created raises HresultException with the registry's error,
// leaving nothing open. One thread at a time per holder.
#pragma once

#include <string_view>

#include "common/prefs/product_key.h"
#include "common/prefs/registry_interface_on_key.h"

namespace pellam {

inline constexpr std::u16string_view kCommonPreferencesKey =
    u"Software\\" PELLAM_PRODUCT_PATH "\\CommonPreferences";

class CommonPrefsFile final : public RegistryInterfaceOnKey {
 public:
  CommonPrefsFile();

  // Opens or creates HKEY_CURRENT_USER\`path`; raises the registry's error.
  static RegKey CreateOrThrow(std::u16string_view path, REGSAM access);
};

}  // namespace pellam
