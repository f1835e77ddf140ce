// Where translation styles are kept: the engine title (the key under
// "CommonPreferences\Translation Engine") of each direct translation
// direction, and the composite engine's title prefix. Constants; any thread.
#pragma once

#include <string_view>

namespace pellam::framework {

inline constexpr std::string_view kCompositeEngineTitle =
    "Pellam2020 Composite Translation Engine 21.0";
inline constexpr std::string_view kEnglishToJapaneseTitle =
    "Pellam2020 E to J Translation Engine 17.0";
inline constexpr std::string_view kJapaneseToEnglishTitle =
    "Pellam2020 J to E Translation Engine 17.0";

// The title of the engine serving `direction` ("English to Japanese"),
// compared exactly; empty for a direction no direct engine serves.
std::string_view StyleEngineTitle(std::string_view direction);

}  // namespace pellam::framework
