/*
 * Checks alert boxes by opening them for real and working them from a callback set up beforehand
 * with DriveNextModal. Most cases go through Show, which records what the box displays, presses a
 * button and returns the alert's answer. The remaining cases cover marker replacement, reports
 * raised while another is up, and the return of keyboard focus. The UI language is shared between
 * tests, so the fixture puts it back to English after each one.
 */
#include "framework/ui/alert_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "framework/texts/ui_language_setting.h"
#include "framework/ui/tests/modal_driver.h"

namespace pellam::framework {
namespace {

using testing::DriveNextModal;

// Show overwrites every field on each run, so one object can serve several alerts in a row.
struct Seen {
  QString title;
  QString text;
  QString button1;
  QString button2;
  bool icon = false;
};

// Shows alert `id` and presses `press` (a control id), noting what it showed.
// With PELLAM_SCREENSHOT_DIR set, the box is saved there as a PNG.
int Show(int id, Seen* seen, int press, std::u16string_view insert0 = {},
         std::u16string_view insert1 = {}, const std::string& shot = {}) {
  // Set up before ShowAlert, because that call returns only once the box has closed.
  DriveNextModal([=](QDialog* dialog) {
    seen->title = dialog->windowTitle();
    auto* text = dialog->findChild<QLabel*>(id == 311 ? "1101" : "667");
    // Without a label of the expected name, the last label that has any text is taken instead.
    if (!text) {
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) text = label;
      }
    }
    seen->text = text ? text->text() : QString();
    // A missing button is recorded as an empty string, so an empty button text in the expectations
    // also stands for a button that is not there.
    auto* one = dialog->findChild<QPushButton*>("1");
    auto* two = dialog->findChild<QPushButton*>("2");
    seen->button1 = one ? one->text() : QString();
    seen->button2 = two ? two->text() : QString();
    seen->icon = dialog->findChild<QLabel*>("666") != nullptr;
    if (const char* dir = std::getenv("PELLAM_SCREENSHOT_DIR"); dir && !shot.empty()) {
      std::filesystem::create_directories(dir);
      dialog->grab().save(QString::fromStdString(std::string(dir) + "/" + shot + ".png"));
    }
    // A `press` that names no button, such as 0, closes the box by rejecting it.
    if (auto* button = dialog->findChild<QPushButton*>(QString::number(press))) {
      button->click();
    } else {
      dialog->reject();
    }
  });
  return ShowAlert(id, insert0, insert1);
}

class AlertDialogTest : public ::testing::Test {
 protected:
  // Later tests compare English texts, so a language left over from one test would break them.
  void TearDown() override { GetUiLanguageSetting().SetIndex(kUiEnglish); }
};

TEST_F(AlertDialogTest, TemplatesInTheThreeUiLanguages) {
  // `index` picks the UI language: 0 English, 1 Japanese, 2 Spanish. The strings are compared
  // exactly, including trailing spaces.
  struct Case {
    int index;
    int id;
    std::u16string insert0;
    const char* title;
    const char* text;
    const char* button1;
    const char* button2;
  } cases[] = {
      {0, 300, u"", "Framework Demo Error",
       "Not enough memory to complete the command. Try closing some documents, or quitting "
       "other applications.",
       "OK", ""},
      {1, 300, u"", "エラー：Halvorn フレームワーク デモ",
       "メモリ不足でコマンドが実行できません。開いている文書を閉じるか、他のアプリケーションを終了"
       "してみてください。 ",
       "OK", ""},
      {2, 301, u"", "Error de Demostración del marco",
       "Se produjo una excepción al procesar ese comando. Si los problemas persisten, consulte la "
       "sección de solución de problemas del manual o acceda al soporte técnico.",
       "Aceptar", ""},
      {0, 302, u"Saved.", "Framework Demo", "Saved.", "OK", ""},
      {0, 303, u"Careful.", "Framework Demo Warning", "Careful.", "OK", ""},
      {1, 303, u"注意", "警告：フレームワーク デモ", "注意", "OK", ""},
      {1, 304, u"テキスト", "エラー：フレームワーク デモ", "テキスト", "OK", ""},
      {2, 304, u"Texto", "Error de Demostración del marco", "Texto", "Aceptar", ""},
      {0, 305, u"Word", "Framework Demo Error",
       "This file has been locked by another application. Try closing open Word window?", "OK", ""},
      {1, 306, u"", "エラー：フレームワーク デモ", "ファイルの拡張子が不正です。", "OK", ""},
      {0, 307, u"a.txt", "Framework Demo", "Cannot delete file a.txt", "OK", ""},
      {0, 308, u"a.txt", "Framework Demo",
       "a.txt\nThis file already exists.\nReplace existing file? ", "&Yes", "&No"},
      {1, 308, u"a.txt", "フレームワーク デモ",
       "a.txt\nこのファイルは既に存在します。\n上書きしますか？", "はい(&Y)", "いいえ(&N)"},
      {2, 308, u"a.txt", "Demostración del marco",
       "a.txt\nEste archivo ya existe.\n¿Reemplazar el archivo existente? ", "&Sí", "&No"},
      {0, 309, u"b.txt", "Framework Demo", "The file 'b.txt' does not exist and cannot be opened.",
       "OK", ""},
      {0, 310, u"Go on?", "Framework Demo", "Go on?", "Yes", "No"},
      {1, 311, u"", "", "", "", "キャンセル"},
  };
  for (const auto& c : cases) {
    GetUiLanguageSetting().SetIndex(c.index);
    Seen seen;
    // Alert 311 has only button "2", so that one is pressed there. The answer is the id of the
    // pressed button, which makes `press` the expected result too.
    const int press = c.id == 311 ? 2 : 1;
    const std::string shot = "alert-" + std::to_string(c.id) + "-" + std::to_string(c.index);
    EXPECT_EQ(Show(c.id, &seen, press, c.insert0, {}, shot), press) << c.id << "/" << c.index;
    EXPECT_EQ(seen.title, QString::fromUtf8(c.title)) << c.id << "/" << c.index;
    EXPECT_EQ(seen.text, QString::fromUtf8(c.text)) << c.id << "/" << c.index;
    EXPECT_EQ(seen.button1, QString::fromUtf8(c.button1)) << c.id << "/" << c.index;
    EXPECT_EQ(seen.button2, QString::fromUtf8(c.button2)) << c.id << "/" << c.index;
    EXPECT_EQ(seen.icon, c.id != 311) << c.id;
  }
}

TEST_F(AlertDialogTest, AnswersByButtonAndForUnknownTemplates) {
  Seen seen;
  EXPECT_EQ(Show(310, &seen, 2, u"Go on?"), 2);
  EXPECT_EQ(Show(308, &seen, 1, u"x"), 1);
  // Closing the box without a button gives the same answer as button 2.
  EXPECT_EQ(Show(304, &seen, 0, u"closed without a button"), 2);
  // No driver is set up for these two calls, so they must return without opening a box. Id -1
  // answers 2, whereas 312, just past the last id in the table above, answers -1.
  EXPECT_EQ(ShowAlertDialog(-1, nullptr, u"x", u"y"), 2);
  EXPECT_EQ(ShowAlertDialog(312, nullptr, u"x", u"y"), -1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AlertDialogTest, InsertsFillTheFirstMarkersOnly) {
  Seen seen;
  // Insert 0 brings a "^1", which insert 1 then fills; a second "^0" stays.
  Show(302, &seen, 1, u"A ^1 B ^0", u"C");
  EXPECT_EQ(seen.text, "A C B ^0");
  // An empty insert still replaces its marker, which leaves the trailing space; insert 1 is
  // dropped because this template has no marker for it.
  Show(307, &seen, 1, u"", u"unused");
  EXPECT_EQ(seen.text, "Cannot delete file ");
}

TEST_F(AlertDialogTest, AReportIsNotShownInsideAnother) {
  bool nested_returned = false;
  DriveNextModal([&](QDialog* dialog) {
    // A second report while the first is up shows nothing and returns.
    ShowAlertRequest(GeneralErrorReport());
    // True only if the second report has returned and the first box is still the active one.
    nested_returned = QApplication::activeModalWidget() == dialog;
    dialog->reject();
  });
  ShowAlertRequest(OutOfMemoryReport());
  EXPECT_TRUE(nested_returned);
  // An alert that is not a report is shown inside a report.
  bool inner_shown = false;
  DriveNextModal([&](QDialog* outer) {
    // The inner driver is set up from within the outer box's callback, so that the next box it
    // meets is the inner one.
    DriveNextModal([&](QDialog* inner) {
      inner_shown = inner != outer;
      inner->reject();
    });
    ShowAlertRequest({kAlertError, u"inner", u"", false});
    outer->reject();
  });
  ShowAlertRequest(GeneralErrorReport());
  EXPECT_TRUE(inner_shown);
}

TEST_F(AlertDialogTest, FocusGoesBackWhereItWas) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new QPushButton("focus", &window);
  auto* other = new QPushButton("other", &window);
  layout->addWidget(button);
  layout->addWidget(other);
  window.show();
  QApplication::setActiveWindow(&window);
  // Focus is only reported for an active window, so the check below has to wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  button->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), button);
  DriveNextModal([&](QDialog* dialog) {
    other->setFocus();  // something moved the window's focus meanwhile
    dialog->accept();
  });
  ShowAlert(302, u"x");
  // Asks the window rather than the application, so the result does not depend on the window being
  // active again after the box closes.
  EXPECT_EQ(window.focusWidget(), button);
}

}  // namespace
}  // namespace pellam::framework
