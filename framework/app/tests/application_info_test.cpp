/*
 * Checks the names, titles, help pages and applet names derived from a program's name. Titles and
 * help pages depend on the shared user-interface language, so the tests that change it set English
 * again at their end.
 */
#include <gtest/gtest.h>

#include "framework/app/application_info.h"
#include "framework/texts/ui_language_setting.h"

namespace pellam::framework {
namespace {

TEST(ApplicationInfoTest, NamesAndTitles) {
  // Display names are listed by language index: English, Japanese, Spanish. The Spanish one is
  // empty on purpose, for the fallback below.
  ApplicationInfo maker(u"Halvorn Demo", {u"Demo", u"デモ", u""});
  EXPECT_EQ(maker.GetShortName(), u"Demo");
  EXPECT_EQ(maker.GetTitle(), u"Demo");
  GetUiLanguageSetting().SetIndex(kUiJapanese);
  EXPECT_EQ(maker.GetTitle(), u"デモ");
  GetUiLanguageSetting().SetIndex(kUiSpanish);
  EXPECT_EQ(maker.GetDisplayName(), u"");
  EXPECT_EQ(maker.GetTitle(), u"Halvorn Demo");  // no display name: the name
  GetUiLanguageSetting().SetIndex(kUiEnglish);
  // A name without a blank is its own short name.
  EXPECT_EQ(ApplicationInfo(u"HalvornDemo", {}).GetShortName(), u"HalvornDemo");
  EXPECT_EQ(ApplicationInfo(u"TranslationStyleManager", {}).GetShortName(),
            u"TranslationStyleManager");
}

TEST(ApplicationInfoTest, HelpPageFollowsTheUiLanguage) {
  const ApplicationInfo info(u"FrameworkDemo", {});
  const std::filesystem::path folder = "/opt/pellam";
  const char* expected[] = {
      "/opt/pellam/FrameworkDemo_E/index.htm", "/opt/pellam/FrameworkDemo_J/index.htm",
      "/opt/pellam/FrameworkDemo_S/index.htm", "/opt/pellam/FrameworkDemo_S/index.htm"};
  // Index 3 has no page of its own and gives the same _S page as index 2.
  for (int index : {0, 1, 2, 3}) {
    GetUiLanguageSetting().SetIndex(index);
    EXPECT_EQ(info.GetHelpPage(folder), expected[index]);
  }
  GetUiLanguageSetting().SetIndex(kUiEnglish);
}

TEST(ApplicationInfoTest, AppletDisplayNames) {
  EXPECT_EQ(GetAppletDisplayName(u"User Dictionary Editor"), u"Halvorn User Dictionary Editor");
  EXPECT_EQ(GetAppletDisplayName(u"Dictionary Browser"), u"Halvorn Dictionary Browser");
  EXPECT_EQ(GetAppletDisplayName(u"Fuzzy Match Editor"), u"Halvorn Fuzzy Match Editor");
  EXPECT_EQ(GetAppletDisplayName(u"TMA Browser"), u"Halvorn TMA Browser");
  EXPECT_EQ(GetAppletDisplayName(u"Alternate Sentence Chooser"),
            u"Halvorn Alternate Sentence Chooser");
  // Names are matched with their case; one that is not known comes back unchanged, as does an
  // empty one.
  EXPECT_EQ(GetAppletDisplayName(u"dictionary browser"), u"dictionary browser");
  EXPECT_EQ(GetAppletDisplayName(u""), u"");
}

}  // namespace
}  // namespace pellam::framework
