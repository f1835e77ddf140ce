// Sets the process's UI language at start-up from the user's common
// preferences ("UseOSUserDefaultUILanguage", "CurrentUILanguage") or, when
// the user follows the system, from the locale's language:
//   - no readable "CurrentUILanguage" (a first start), with the framework's
//     rule (FirstStart::kWriteJapanese): writes "UseOSUserDefaultUILanguage"
//     = 0 and "CurrentUILanguage" = "Japanese"; with a program's own rule
//     (FirstStart::kFollowLocale) nothing is written there and the steps
//     below decide;
//   - "UseOSUserDefaultUILanguage" true (also when missing): the locale's
//     language, Japanese 1, Spanish 2, any other English 0;
//   - otherwise the index of the "CurrentUILanguage" name (any case; unknown
//     names English).
// Setting the index tells the UiLanguageSetting listeners.
//
// Threading: the main thread, at start-up. Not guaranteed: the values are
// written when the preferences key is read-only (the index is set anyway).
#pragma once

#include <string>
#include <string_view>

#include "common/prefs/registry_interface.h"

namespace pellam::framework {

// The locale of the user's messages as the environment names it (LC_ALL,
// LC_MESSAGES, LANG, the first that is set and not empty), e.g. "ja_JP.UTF-8".
std::string UserLocaleName();

// The UI-language index of a locale name: "ja..." 1, "es..." 2, else 0.
int UiLanguageOfLocale(std::string_view locale);

enum class FirstStart { kWriteJapanese, kFollowLocale };

void LoadUiLanguage(RegistryInterface& common_prefs, std::string_view locale,
                    FirstStart first_start = FirstStart::kWriteJapanese);

}  // namespace pellam::framework
