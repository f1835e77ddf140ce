/*
 * Picks the UI language from the stored preferences or the locale and puts its index into the
 * shared setting. LoadUiLanguage may first store defaults, then reads the flag that chooses
 * between UiLanguageOfLocale and the stored name.
 */
#include "framework/texts/ui_language_loader.h"

#include <cstdlib>

#include "framework/texts/ui_language_names.h"
#include "framework/texts/ui_language_setting.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

constexpr char kCurrent[] = "CurrentUILanguage";
constexpr char kUseSystem[] = "UseOSUserDefaultUILanguage";

}  // namespace

std::string UserLocaleName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

int UiLanguageOfLocale(std::string_view locale) {
  // With no separator the find gives npos and substr keeps the whole name, so plain "ja" works
  // too.
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "ja") return kUiJapanese;
  if (language == "es") return kUiSpanish;
  return kUiEnglish;
}

void LoadUiLanguage(RegistryInterface& common_prefs, std::string_view locale,
                    FirstStart first_start) {
  std::u16string name;
  // Must run before the flag is read, so that the 0 and "Japanese" stored here already decide this
  // start.
  if (first_start == FirstStart::kWriteJapanese && !common_prefs.GetWideString(kCurrent, name)) {
    common_prefs.SetDWORD(kUseSystem, 0);
    common_prefs.SetString(kCurrent, "Japanese");
  }
  bool use_system = true;
  (void)common_prefs.GetBool(kUseSystem, use_system);
  int index = kUiEnglish;
  if (use_system) {
    index = UiLanguageOfLocale(locale);
  } else if (common_prefs.GetWideString(kCurrent, name)) {
    index = UiLanguageIndexFromName(name);
  } else {
    // No name is stored and the locale is not followed, so the current language stays and its name
    // is saved.
    index = GetUiLanguageSetting().GetIndex();
    common_prefs.SetString(kCurrent, ToUtf8(UiLanguageName(index)));
  }
  GetUiLanguageSetting().SetIndex(index);
}

}  // namespace pellam::framework
