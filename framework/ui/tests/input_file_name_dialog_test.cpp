/*
 * Types into the file name dialog as a user would and checks what its edit field, OK button and
 * result do. The dialog passes each change of the text to its owner, here a SlashFixer, which
 * rewrites the text in place and returns whether it changed anything. The child widgets are found
 * by their object names, "1150" for the edit field and "1" for OK.
 */
#include "framework/ui/input_file_name_dialog.h"

#include <gtest/gtest.h>

#include <QTest>

namespace pellam::framework {
namespace {

// Forbids "/" in names (mode 1 also forbids blanks).
class SlashFixer : public InputFileNameDialog::Owner {
 public:
  bool FixName(QString& text) override {
    ++fix_calls;
    const QString before = text;
    text.replace('/', '_');
    return text != before;
  }
  bool FixNameForMode(int mode, QString& text) override {
    if (mode != 1 || !text.contains(' ')) return false;
    text.remove(' ');
    return true;
  }
  int fix_calls = 0;
};

TEST(InputFileNameDialogTest, OkOnlyWithAName) {
  SlashFixer owner;
  InputFileNameDialog dialog(&owner, "New style", 8, 0);
  dialog.show();
  auto* edit = dialog.findChild<QLineEdit*>("1150");
  auto* ok = dialog.findChild<QPushButton*>("1");
  ASSERT_TRUE(edit && ok);
  EXPECT_EQ(dialog.windowTitle(), "New style");
  EXPECT_FALSE(ok->isEnabled());
  // Eleven letters are typed against a limit of 8, so the last three are dropped.
  QTest::keyClicks(edit, "abcdefghijk");
  EXPECT_EQ(edit->text(), "abcdefgh");  // the limit
  EXPECT_TRUE(ok->isEnabled());
  edit->clear();
  EXPECT_FALSE(ok->isEnabled());
  ok->click();  // disabled: nothing happens
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.name(), "");
}

TEST(InputFileNameDialogTest, TheOwnerFixesEachChangeAndTheCaretStays) {
  SlashFixer owner;
  InputFileNameDialog dialog(&owner, "Name", 64, 1);
  dialog.show();
  auto* edit = dialog.findChild<QLineEdit*>("1150");
  // The slash becomes "_" and the blank is removed in mode 1, which leaves five characters with
  // the caret behind them.
  QTest::keyClicks(edit, "ab/c d");
  EXPECT_EQ(edit->text(), "ab_cd");
  EXPECT_EQ(edit->cursorPosition(), 5);
  edit->setCursorPosition(2);
  // Typing at position 2 gives "ab/_cd", which is fixed to "ab__cd". The caret must stay at 3,
  // behind the new character; setting a line edit's text would otherwise move it to the end, 6.
  QTest::keyClicks(edit, "/");
  EXPECT_EQ(edit->text(), "ab__cd");
  EXPECT_EQ(edit->cursorPosition(), 3);
  dialog.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.name(), "ab__cd");
}

}  // namespace
}  // namespace pellam::framework
