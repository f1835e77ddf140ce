/*
 * Checks how the UI language is chosen at start-up from two stored preference values and a locale
 * name. Each case clears both values, stores the ones it needs, calls LoadUiLanguage and reads the
 * index back from the shared UI-language setting. The preferences and that setting outlive a
 * single case, so the fixture resets them before each test, and the table-driven tests do so again
 * for each row.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/prefs/common_prefs_file.h"
#include "framework/texts/ui_language_loader.h"
#include "framework/texts/ui_language_setting.h"

namespace pellam::framework {
namespace {

class UiLanguageLoaderTest : public ::testing::Test {
 protected:
  // With both values deleted, the next load counts as a first start unless the test stores a name.
  void SetUp() override {
    (void)prefs_.DeleteValue("CurrentUILanguage");
    (void)prefs_.DeleteValue("UseOSUserDefaultUILanguage");
    GetUiLanguageSetting().SetIndex(kUiEnglish);
  }
  // The setting is shared by the whole process, so a Japanese or Spanish index left here would
  // leak into later tests.
  void TearDown() override { GetUiLanguageSetting().SetIndex(kUiEnglish); }

  CommonPrefsFile prefs_;
};

TEST_F(UiLanguageLoaderTest, FirstStartChoosesJapaneseWhateverTheLocale) {
  LoadUiLanguage(prefs_, "en_US.UTF-8");
  EXPECT_EQ(GetUiLanguageSetting().GetIndex(), kUiJapanese);
  std::string name;
  // Starts at 7 so that the expected 0 can only come from the stored value.
  DWORD use_system = 7;
  ASSERT_TRUE(prefs_.GetString("CurrentUILanguage", name));
  ASSERT_TRUE(prefs_.ReadDWORD("UseOSUserDefaultUILanguage", use_system));
  EXPECT_EQ(name, "Japanese");
  EXPECT_EQ(use_system, 0u);
}

TEST_F(UiLanguageLoaderTest, AFirstStartThatFollowsTheLocaleWritesNothing) {
  struct Case {
    const char* locale;
    int expected;
  } cases[] = {
      {"en_US.UTF-8", kUiEnglish}, {"ja_JP.UTF-8", kUiJapanese}, {"es_ES.UTF-8", kUiSpanish},
      {"C", kUiEnglish},           {"de_DE", kUiEnglish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // The framework runs SetUp once per test, not per row; without this call a row would inherit
    // the index of the row before.
    SetUp();
    LoadUiLanguage(prefs_, c.locale, FirstStart::kFollowLocale);
    EXPECT_EQ(GetUiLanguageSetting().GetIndex(), c.expected);
    std::string name;
    DWORD use_system = 0;
    EXPECT_FALSE(prefs_.GetString("CurrentUILanguage", name)) << name;
    EXPECT_FALSE(prefs_.ReadDWORD("UseOSUserDefaultUILanguage", use_system));
  }
}

TEST_F(UiLanguageLoaderTest, ValuesAndLocaleDecide) {
  struct Case {
    const char* current;  // null: missing
    int use_system;       // -1: missing
    const char* locale;
    int expected;
  } cases[] = {
      {"Japanese", 1, "en_US.UTF-8", kUiEnglish},  // the system's language wins
      {"English", 1, "ja_JP.UTF-8", kUiJapanese},
      {"English", 1, "es_ES.UTF-8", kUiSpanish},
      {"English", 1, "de_DE", kUiEnglish},
      {"English", 1, "C", kUiEnglish},
      {"English", 1, "", kUiEnglish},
      {"Japanese", -1, "es_MX", kUiSpanish},  // missing: follow the system
      {"japanese", 0, "en_US.UTF-8", kUiJapanese},
      {"SPANISH", 0, "ja_JP.UTF-8", kUiSpanish},
      {"Korean", 0, "ja_JP.UTF-8", kUiEnglish},
      {"English", 0, "ja_JP.UTF-8", kUiEnglish},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.current) ASSERT_EQ(prefs_.SetString("CurrentUILanguage", c.current), ERROR_SUCCESS);
    // A row with -1 leaves the flag missing, which must act like 1: "Japanese" with "es_MX" gives
    // Spanish.
    if (c.use_system >= 0) {
      ASSERT_EQ(prefs_.SetDWORD("UseOSUserDefaultUILanguage", c.use_system), ERROR_SUCCESS);
    }
    LoadUiLanguage(prefs_, c.locale);
    EXPECT_EQ(GetUiLanguageSetting().GetIndex(), c.expected)
        << c.current << " / " << c.use_system << " / " << c.locale;
  }
}

TEST_F(UiLanguageLoaderTest, LocaleNames) {
  EXPECT_EQ(UiLanguageOfLocale("ja"), kUiJapanese);
  EXPECT_EQ(UiLanguageOfLocale("ja_JP.eucJP@x"), kUiJapanese);
  EXPECT_EQ(UiLanguageOfLocale("es.UTF-8"), kUiSpanish);
  // The language is everything before the first "_", "." or "@", so "jam" must not pass for "ja".
  EXPECT_EQ(UiLanguageOfLocale("jam_JM"), kUiEnglish);
  EXPECT_EQ(UiLanguageOfLocale("POSIX"), kUiEnglish);
}

}  // namespace
}  // namespace pellam::framework
