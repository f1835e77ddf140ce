// Component categories kept in HKEY_CLASSES_ROOT: a category's description
// under "Component Categories\{catid}" (one value per locale, named by the
// locale in hex, e.g. "409"), and the categories a class implements as keys
// under "CLSID\{clsid}\Implemented Categories". Any thread.
#pragma once

#include <span>
#include <string_view>

#include "platform/base/guid.h"
#include "platform/base/hresult.h"
#include "platform/base/win_types.h"

namespace pellam {

// Each call answers S_OK or a registry failure as HRESULT_FROM_WIN32.
HRESULT RegisterCategory(REFGUID catid, LCID locale, std::u16string_view description);
// Removes the category's description key (classes keep naming it).
HRESULT UnregisterCategory(REFGUID catid);
HRESULT RegisterClassCategories(REFCLSID clsid, std::span<const GUID> catids);
// Removes the class's category keys, and "Implemented Categories" when no
// category is left in it. A class or category not registered is not an error.
HRESULT UnregisterClassCategories(REFCLSID clsid, std::span<const GUID> catids);

}  // namespace pellam
