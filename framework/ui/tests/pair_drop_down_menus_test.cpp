// The plain drop-down menus of language pairs: their items, check marks and
// the command table that maps ids back to pairs.
#include <gtest/gtest.h>

#include <QAction>

#include "framework/texts/ui_language_names.h"
#include "framework/ui/cascading_engine_chooser_menu.h"
#include "framework/ui/straight_engine_chooser_menu.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

// A pair's id is this number plus its index in the list passed in, wherever the menu shows it.
constexpr int kFirstId = 1078;

// Expected texts come from the function that words directions, so most tests here check the menus'
// structure and not the wording.
QString Display(const std::string& pair) {
  return QString::fromStdU16String(DirectionDisplayName(ToUtf16(pair)));
}

// The same for one side of a pair, as the sub-menus show it: the source on the top level, the
// target below.
QString Part(const std::string& language, DirectionPart part) {
  return QString::fromStdU16String(DirectionPartName(ToUtf16(language), part, true));
}

TEST(PairDropDownMenusTest, AnEmptyListGivesEmptyMenusAndTables) {
  std::vector<PairCommand> commands;
  StraightEngineChooserMenu straight;
  // The current pair is given but not listed, and must not bring in an item of its own.
  straight.AddPairItems({}, "English to Japanese", kFirstId, commands);
  CascadingEngineChooserMenu cascading;
  cascading.AddPairItems({}, "English to Japanese", kFirstId, commands);
  EXPECT_TRUE(straight.actions().isEmpty());
  EXPECT_TRUE(cascading.actions().isEmpty());
  EXPECT_TRUE(commands.empty());
}

TEST(PairDropDownMenusTest, TheStraightMenuListsEveryPairWithItsId) {
  const std::vector<std::string> pairs = {"English to Japanese", "Japanese to English"};
  // The second value is not in the list: no item is then checked, while the items, ids and command
  // table stay the same.
  for (const std::string current : {"Japanese to English", "Korean to Japanese"}) {
    SCOPED_TRACE(current);
    std::vector<PairCommand> commands;
    StraightEngineChooserMenu menu;
    menu.AddPairItems(pairs, current, kFirstId, commands);
    ASSERT_EQ(menu.actions().size(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(menu.actions()[i]->text(), Display(pairs[i]));
      // The action carries its command id as data, here 1078 and 1079, which the table maps back
      // to the pair.
      EXPECT_EQ(menu.actions()[i]->data().toInt(), kFirstId + i);
      EXPECT_EQ(menu.actions()[i]->isChecked(), pairs[i] == current);
    }
    EXPECT_EQ(commands, (std::vector<PairCommand>{{pairs[0], kFirstId}, {pairs[1], kFirstId + 1}}));
  }
}

TEST(PairDropDownMenusTest, TheCascadingMenuPutsTheCurrentPairAndItsReverseFirst) {
  const std::vector<std::string> pairs = {"English to Japanese", "Japanese to English",
                                          "Japanese to ChineseS"};
  std::vector<PairCommand> commands;
  CascadingEngineChooserMenu menu;
  menu.AddPairItems(pairs, "Japanese to English", kFirstId, commands);
  const QList<QAction*> top = menu.actions();
  // Five entries: the current pair, its reverse, a separator, and one sub-menu for each of the two
  // source languages.
  ASSERT_EQ(top.size(), 5);
  EXPECT_EQ(top[0]->text(), Display("Japanese to English"));
  EXPECT_TRUE(top[0]->isChecked());
  // Ids follow the list and not the menu: the current pair is shown first but has index 1, so its
  // id is 1079, and its reverse below it has 1078.
  EXPECT_EQ(top[0]->data().toInt(), kFirstId + 1);
  EXPECT_EQ(top[1]->text(), Display("English to Japanese"));
  EXPECT_FALSE(top[1]->isChecked());
  EXPECT_EQ(top[1]->data().toInt(), kFirstId);
  EXPECT_TRUE(top[2]->isSeparator());

  // Sub-menus stand in the order in which their source language first appears in the list; English
  // has a single target.
  EXPECT_EQ(top[3]->text(), Part("English", DirectionPart::kSource));
  EXPECT_FALSE(top[3]->isChecked());
  ASSERT_EQ(top[3]->menu()->actions().size(), 1);
  EXPECT_EQ(top[4]->text(), Part("Japanese", DirectionPart::kSource));
  // The sub-menu of the current source is checked as well as the target inside it, so the check
  // marks lead to the current pair.
  EXPECT_TRUE(top[4]->isChecked());
  const QList<QAction*> japanese = top[4]->menu()->actions();
  ASSERT_EQ(japanese.size(), 2);
  EXPECT_EQ(japanese[0]->text(), Part("English", DirectionPart::kTarget));
  EXPECT_TRUE(japanese[0]->isChecked());
  EXPECT_EQ(japanese[1]->text(), Part("ChineseS", DirectionPart::kTarget));
  EXPECT_FALSE(japanese[1]->isChecked());
  EXPECT_EQ(japanese[1]->data().toInt(), kFirstId + 2);
  // The first two pairs appear twice in the menu, at the top and in a sub-menu, yet each has one
  // entry in the table because both items share an id.
  EXPECT_EQ(commands,
            (std::vector<PairCommand>{
                {pairs[0], kFirstId}, {pairs[1], kFirstId + 1}, {pairs[2], kFirstId + 2}}));
}

TEST(PairDropDownMenusTest, WithoutTheReverseOfTheCurrentPairOnlyTheSubMenus) {
  std::vector<PairCommand> commands;
  CascadingEngineChooserMenu menu;
  // "ChineseS to Japanese" is not listed, so the current pair has no reverse and the top items and
  // separator are left out altogether.
  menu.AddPairItems({"English to Japanese", "Japanese to ChineseS"}, "Japanese to ChineseS",
                    kFirstId, commands);
  ASSERT_EQ(menu.actions().size(), 2);
  for (QAction* action : menu.actions()) EXPECT_NE(action->menu(), nullptr);
  // The second sub-menu is Japanese, the source of the current pair.
  EXPECT_TRUE(menu.actions()[1]->isChecked());
}

TEST(PairDropDownMenusTest, TheChineseScriptPairsSayTheyGoThroughJapanese) {
  const std::vector<std::string> pairs = {"ChineseS to ChineseT", "ChineseT to ChineseS"};
  std::vector<PairCommand> commands;
  StraightEngineChooserMenu straight;
  straight.AddPairItems(pairs, pairs[0], kFirstId, commands);
  ASSERT_EQ(straight.actions().size(), 2);
  // The wording is spelled out here, because comparing with Display() would not show whether
  // "through Japanese" is there.
  EXPECT_EQ(straight.actions()[0]->text(),
            QString("from Chinese (Simplified) to Chinese (Traditional) through Japanese"));

  CascadingEngineChooserMenu cascading;
  cascading.AddPairItems(pairs, pairs[0], kFirstId, commands);
  const QList<QAction*> top = cascading.actions();
  // Each pair is the other's reverse, so both stand above the separator and the sub-menus for the
  // two sources start at index 3.
  ASSERT_EQ(top.size(), 5);
  EXPECT_EQ(top[1]->text(),
            QString("from Chinese (Traditional) to Chinese (Simplified) through Japanese"));
  // This is the ChineseS sub-menu, whose only target is ChineseT; the target's text must mention
  // Japanese too.
  ASSERT_EQ(top[3]->menu()->actions().size(), 1);
  EXPECT_EQ(top[3]->menu()->actions()[0]->text(),
            QString(" to Chinese (Traditional) through Japanese&"));
}

}  // namespace
}  // namespace pellam::framework
