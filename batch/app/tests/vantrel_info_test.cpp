/*
 * Checks that one info object's display name follows the UI language index, and that both other
 * names are plain Vantrel.
 */
#include "batch/app/vantrel_info.h"

#include <gtest/gtest.h>

#include "framework/texts/ui_language_setting.h"

namespace pellam::batch {
namespace {

TEST(VantrelInfoTest, ProductNameByUiLanguage) {
  const framework::ApplicationInfo info = MakeVantrelInfo();
  EXPECT_EQ(info.GetName(), u"Vantrel");
  EXPECT_EQ(info.GetShortName(), u"Vantrel");
  const std::u16string names[] = {u"Halvorn Vantrel", u"ファイル翻訳", u""};
  for (int index : {0, 1, 2}) {
    framework::GetUiLanguageSetting().SetIndex(index);
    EXPECT_EQ(info.GetDisplayName(), names[index]);
  }
  // Index 0 is put back because tests run later share this setting.
  framework::GetUiLanguageSetting().SetIndex(0);
}

}  // namespace
}  // namespace pellam::batch
