// The product's place in the registry, spelt in this header only: the
// company and product names every key of the suite is filed under, and the
// product's key "Software\Halvorn_Corp\PellamV21" (the same path below
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE). A key below it is written as
// one literal joined at compile time,
//   u"Software\\" PELLAM_PRODUCT_PATH "\\CommonPreferences",
// so that the rest of each path, and the case of its "Software" part (some
// machine-wide keys are read as "SOFTWARE"), stays with the key's owner.
//
// Constants only; any thread. Not guaranteed: that any of the keys exists.
#pragma once

#include <string_view>

// The names as literals, for joining into key paths.
#define PELLAM_COMPANY_NAME "Halvorn_Corp"
#define PELLAM_PRODUCT_NAME "PellamV21"
// "Halvorn_Corp\PellamV21": the product's path below a root's software key.
#define PELLAM_PRODUCT_PATH PELLAM_COMPANY_NAME "\\" PELLAM_PRODUCT_NAME

namespace pellam {

inline constexpr std::string_view kCompanyName = PELLAM_COMPANY_NAME;
inline constexpr std::string_view kProductName = PELLAM_PRODUCT_NAME;
inline constexpr std::u16string_view kProductKey = u"Software\\" PELLAM_PRODUCT_PATH;

}  // namespace pellam
