// TranslationEnginePrefsFile: the per-user key that keeps every engine's
// translation styles, "CommonPreferences\Translation Engine" of the product's
// per-user key (kTranslationEnginePrefsKey), created when missing and held open
// for the holder's life. A key that cannot be created raises
// HresultException with the registry's error, leaving nothing open. One
// thread at a time per holder.
#pragma once

#include <string_view>

#include "common/prefs/product_key.h"
#include "common/prefs/registry_interface_on_key.h"

namespace pellam {

inline constexpr std::u16string_view kTranslationEnginePrefsKey =
    u"Software\\" PELLAM_PRODUCT_PATH "\\CommonPreferences\\Translation Engine";
// The access every caller of the key uses: read, set values, create subkeys.
inline constexpr REGSAM kTranslationEnginePrefsAccess =
    KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

class TranslationEnginePrefsFile final : public RegistryInterfaceOnKey {
 public:
  explicit TranslationEnginePrefsFile(REGSAM access = kTranslationEnginePrefsAccess);
};

}  // namespace pellam
