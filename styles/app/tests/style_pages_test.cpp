// The option pages, the dictionaries page and the user-data dialogs on the
// offscreen platform against the stand-in English-Japanese engines, each
// reached as the user reaches it (Edit, Edit Option, Dictionary data) and
// driven from timers: the style store compared before and after each step;
// files created, renamed and deleted, the styles that use them following;
// names refused with the engine's own message before anything changes; the
// fallback texts of a suite engine without user-data services.
#include <filesystem>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "framework/engines/hn_dictionary_information_helper.h"
#include "styles/app/dictionaries_dialog.h"
#include "styles/app/option_tables.h"
#include "styles/app/tests/dialog_driver.h"
#include "styles/app/tests/style_fixture.h"
#include "styles/app/user_data_dialog.h"

namespace pellam::styles {
namespace {

using testing::AlertText;
using testing::Changes;
using testing::Click;
using testing::Control;
using testing::EngineKey;
using testing::kEJ;
using testing::kJE;
using testing::kWaitMs;
using testing::LoopUntil;
using testing::OnDialog;
using testing::ReadStore;
using testing::StopDialogWatches;
using testing::Store;
namespace fs = std::filesystem;

// Opens the main window on a saved style, triggers a menu command and answers the dialogs it
// brings up, then compares the style store with a snapshot taken before. The modal dialogs and the
// drop-down menu hold up the call that opens them, so the code that answers one is armed first,
// with OnDialog or OnPopup, and runs from inside that call. The tests share the registry's styles,
// the user dictionary files and the UI language setting; the fixture rewrites the styles and sets
// the language back to index 0 before each window test. The option tables are checked alone,
// without a window.
constexpr char kCsJ[] = "ChineseS to Japanese";

TEST(OptionTableTest, ValueIndexesAndExplanations) {
  const OptionTable ej = OptionTable::ForPair(kEJ);
  const OptionTable je = OptionTable::ForPair(kJE);
  // Codes are compared with their case, so "Dearu" is index 2 and "dearu" is -1, the result for no
  // match. Row 3 of the English to Japanese table differs: it has no -1, and whatever is not "1"
  // counts as index 0.
  const struct {
    const OptionTable* table;
    std::size_t row;
    const char* code;
    int index;
  } codes[] = {
      {&ej, 0, "Dearu", 2}, {&ej, 0, "dearu", -1}, {&ej, 0, "", -1},
      {&ej, 3, "1", 1},     {&ej, 3, "0", 0},      {&ej, 3, "", 0},  // every code but "1" is "Yes"
      {&ej, 3, "x", 0},     {&je, 2, "Null", 2},   {&je, 9, "Null", -1},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.code);
    EXPECT_EQ(c.table->ValueIndex(c.row, c.code), c.index);
  }
  // A value of -1, which ValueIndex returns for an unknown code, gives an empty text, so its
  // result can be passed on without a check. UI index 0 does not promise an English text: row 3 of
  // the Japanese to English table explains itself in Japanese there.
  const struct {
    const OptionTable* table;
    std::size_t row;
    int value;
    int ui;
    std::string_view text;
  } explanations[] = {
      {&ej, 0, 0, 0, ""},  // English texts explain only the spacing option
      {&ej, 0, 0, 1, "訳文の文体を「～だ調」にします。"},
      {&ej, 3, 1, 0, "Don't insert space between ASCII and Japanese"},
      {&je, 3, 1, 0, "略語と数字の間が、ブランクを空けずに連結されます。\r\n<例>\r\n図1⇒ Fig.1"},
      {&je, 3, 2, 1, ""},
      {&je, 4, 0, 1, ""},
      {&ej, 0, -1, 1, ""},
  };
  for (const auto& e : explanations) {
    EXPECT_EQ(e.table->GetExplanation(e.row, e.value, e.ui), e.text) << e.row << " " << e.value;
  }
}

// Runs `drive` on the next drop-down menu once it shows.
void OnPopup(std::function<void(QMenu*)> drive) {
  // Allocated on the heap because OnPopup returns before the menu opens; the timer has to outlive
  // this call and deletes itself once it is done.
  auto* timer = new QTimer;
  const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + kWaitMs;
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Past the deadline a missing menu falls through as well, so the timer ends without running
    // `drive` and does not poll on into later tests.
    if (!menu && QDateTime::currentMSecsSinceEpoch() < deadline) return;
    // Stopped before `drive` runs, since driving the menu can process events and a second tick
    // would drive it twice. deleteLater is used because this code runs inside the timer's own
    // signal.
    timer->stop();
    timer->deleteLater();
    if (menu) drive(menu);
  });
  timer->start(10);
}

// Chooses the menu's item `text` as the keyboard does.
void Choose(QMenu* menu, const QString& text) {
  // Goes through the menu's key handling instead of triggering the action directly, so the menu
  // closes and reports the choice as it would for a user.
  for (QAction* action : menu->actions()) {
    if (action->text() == text) {
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  }
  ADD_FAILURE() << "no item " << text.toStdString();
  // Without this a missing item would leave the popup open, and whatever waits for it to close
  // would hang.
  menu->close();
}

QString CheckedItem(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->isChecked()) return action->text();
  }
  return {};
}

// Column 0 holds the option's name and column 1 the text of its value. The row must exist, as
// topLevelItem gives null for one out of range.
QString RowValue(QDialog* page, int row) {
  return Control<QTreeWidget>(page, "7501")->topLevelItem(row)->text(1);
}

// The current row decides both which explanation the page shows and which option F4 opens a menu
// for.
void FocusRow(QDialog* page, int row) {
  auto* list = Control<QTreeWidget>(page, "7501");
  list->setCurrentItem(list->topLevelItem(row));
}

// toPlainText separates lines with "\n" alone, while the option table's texts hold "\r\n"; a
// comparison has to convert one of them.
QString Explanation(QDialog* page) {
  return Control<QPlainTextEdit>(page, "7502")->toPlainText();
}

class StylePagesTest : public testing::WindowFixture {
 protected:
  static void SetUpTestSuite() {
    // A static function hides the base's one, so it must be called here. It comes first because it
    // sets up COM and registers the engine interfaces and the servers the other tests use.
    WindowFixture::SetUpTestSuite();
    testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/P21CsJTranslationEngine -RegServer");
  }
  void TearDown() override {
    // Watches still armed hold references to locals of the test body, which has ended by now, so
    // they are stopped before the window is torn down and events can run again.
    StopDialogWatches();
    WindowFixture::TearDown();
  }
  void Select(const char* style) {
    // Asks for the selection again on each pass until the view reports it, so a request made while
    // the list is not filled yet is simply repeated.
    ASSERT_TRUE(LoopUntil([&] {
      if (window_->view()->SelectedStyle() == style) return true;
      window_->view()->SelectStyle(0, style);
      return false;
    })) << style;
  }
  // A preference, and the dictionary list, of the style's stored record.
  static std::u16string Stored(const char* pair, const std::string& id, std::u16string_view name) {
    // The temporary returned by StoredStyle lives to the end of the whole expression, which keeps
    // the preferences alive while the accessor reads through its plain pointer. The record is
    // loaded anew on each call, so the result shows the store and not the window's copy.
    return PreferencesAccessor(StoredStyle(pair, id).Get()).GetPreference(name);
  }
  static std::vector<std::u16string> StoredDictionaries(const char* pair, const std::string& id) {
    return PreferencesAccessor(StoredStyle(pair, id).Get()).GetDictionaryList();
  }
  // Creates a user dictionary of the English-to-Japanese engine; its reference.
  static std::u16string CreateUserDictionary(std::u16string_view name) {
    const framework::HNDictionaryInformationHelper files(Engine(kEJ).Get());
    // Styles and the file calls use this mangled reference, not the name shown to the user. Kind 2
    // stands for user dictionaries throughout these tests.
    const std::u16string reference = files.GetDictionaryMangledName(2, name);
    (void)files.DeleteDictionary(2, reference);  // left by an earlier test
    // Zero means success. The delete before it ignores its result because usually there is nothing
    // to remove, but a leftover file would make this call fail.
    EXPECT_EQ(files.CreateDictionary(2, reference), 0) << ToUtf8(name);
    return reference;
  }
  static std::u16string EngineMessage(LONG kind, std::u16string_view name) {
    const framework::HNDictionaryInformationHelper files(Engine(kEJ).Get());
    // The validity check yields a code and the engine turns it into text, so tests compare with
    // the engine's own wording. The text is asked for in English and therefore fits only a window
    // at UI language index 0.
    return files.GetErrorMessage(files.IsValidNewFileName(kind, name), u"English");
  }
};

TEST_F(StylePagesTest, OptionPageWritesTheChosenValuesOnOkOnly) {
  const std::string ej = EngineKey(kEJ);
  MainWindow& window = OpenOn(kEJ, "Work");
  // The order matters: both cases expect the page to open on "Informal (da)", which holds for the
  // second only because cancelling the first left the record alone. An overwritten record appears
  // in the expected set as its key after a star.
  const struct {
    const char* what;
    const char* button;
    std::set<std::string> changes;
    const char* politeness;
  } cases[] = {
      {"cancelled", "2", {}, "Da"},
      {"confirmed", "1", {"*" + ej + "\\Work"}, "Dearu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Store before = ReadStore();
    bool driven = false;
    OnDialog(
        "7500",
        [&](QDialog* page) {
          EXPECT_EQ(page->windowTitle(), "Translation Options");
          EXPECT_EQ(RowValue(page, 0), "Informal (da)");
          EXPECT_EQ(Control<QTreeWidget>(page, "7501")->topLevelItem(3)->text(0),
                    "Insert space between ASCII and Japanese");
          EXPECT_EQ(Explanation(page), "") << "English texts explain only the spacing option";
          FocusRow(page, 3);
          EXPECT_TRUE(Explanation(page).contains("space between ASCII and Japanese"));
          FocusRow(page, 0);
          // Armed before the F4 key press, which does not return until the menu has closed; the
          // new row value can therefore be read on the line after it.
          OnPopup([](QMenu* menu) {
            EXPECT_EQ(CheckedItem(menu), "Informal (da)");
            Choose(menu, "Formal (dearu)");
          });
          QTest::keyClick(page, Qt::Key_F4);
          EXPECT_EQ(RowValue(page, 0), "Formal (dearu)") << "shown at once";
          EXPECT_EQ(Control<QAbstractButton>(page, "2")->text(), "Cancel");
          Click(page, c.button);
        },
        &driven);
    Trigger(MainWindow::kEditOptions);
    EXPECT_TRUE(driven);
    EXPECT_EQ(Changes(before, ReadStore()), c.changes);
    EXPECT_EQ(ToUtf8(Stored(kEJ, "Work", u"Politeness")), c.politeness);
    // Polled because the window may take up the saved style only after further events; an edit
    // must not lose the selection.
    EXPECT_TRUE(LoopUntil([&] { return window.view()->SelectedStyle() == "Work"; }));
  }
}

TEST_F(StylePagesTest, OptionPageStartsFromTheEngineDefaultsForEachStyle) {
  // One style stores "Null", the other has no value for the same option. Both are edited in turn
  // in one window, so a value carried over from the first page would show up in the second.
  SaveStyle(kJE, "Null", [](PreferencesAccessor& s) { s.SetPreferenceA("GENE_ARTCL", "Null"); });
  SaveStyle(kJE, "Missing", [](PreferencesAccessor& s) { s.ClearPreference(u"GENE_ARTCL"); });
  // What the engine's defaults show for the article option.
  ComPtr<ITranslationEngine3> engine;
  ASSERT_EQ(Engine(kJE).As(&engine), S_OK);
  ComPtr<IDispatch> defaults;
  ASSERT_EQ(engine->GetDefaultPreferences(defaults.GetAddressOf()), S_OK);
  const OptionTable table = OptionTable::ForPair(kJE);
  // An engine default missing from the table gives -1, which max turns into the first value. It
  // also keeps the cast to size_t below from becoming a huge index.
  const int index =
      std::max(table.ValueIndex(2, PreferencesAccessor(defaults.Get()).GetPreferenceA("GENE_ARTCL")), 0);
  const std::string_view code = table.rows()[2].values[static_cast<std::size_t>(index)].code;
  // Were the default "Null" too, a value left over from the first style would look the same as the
  // right one and the test would prove nothing.
  ASSERT_NE(code, "Null") << "the test needs a default other than the style edited before";

  // Set before the window opens, so the pages come up with Japanese titles, buttons and values.
  framework::GetUiLanguageSetting().SetIndex(1);
  OpenOn(kJE, "Null");
  OnDialog("7500", [](QDialog* page) {
    EXPECT_EQ(page->windowTitle(), "翻訳オプションの設定");
    EXPECT_EQ(Control<QAbstractButton>(page, "1")->text(), "OK");
    EXPECT_EQ(Control<QAbstractButton>(page, "2")->text(), "キャンセル");
    EXPECT_EQ(RowValue(page, 2), "無冠詞");
    Click(page, "2");
  });
  Trigger(MainWindow::kEditOptions);
  Select("Missing");
  OnDialog("7500", [&](QDialog* page) {
    EXPECT_EQ(RowValue(page, 2).toStdString(), table.GetValueText(2, code, 1));
    FocusRow(page, 2);
    EXPECT_EQ(Explanation(page).toStdString(),
              QString::fromUtf8(table.GetExplanation(2, index, 1).data())
                  .replace("\r\n", "\n")
                  .toStdString());
    Click(page, "1");
  });
  Trigger(MainWindow::kEditOptions);
  EXPECT_EQ(ToUtf8(Stored(kJE, "Missing", u"GENE_ARTCL")), code);
}

TEST_F(StylePagesTest, DictionariesPageLoadsCreatesRemovesAndWrites) {
  const std::u16string alpha = CreateUserDictionary(u"Alpha");
  const std::u16string beta = CreateUserDictionary(u"Beta");
  const std::string ej = EngineKey(kEJ);
  // Taken before the page opens: the dictionaries the style already had must still follow the new
  // ones, in the same order, at the end.
  const std::vector<std::u16string> before_list = StoredDictionaries(kEJ, "Work");
  OpenOn(kEJ, "Work");
  const Store before = ReadStore();
  bool driven = false;
  std::u16string gamma;
  OnDialog(
      "8000",
      [&](QDialog* page) {
        auto* list = Control<QTreeWidget>(page, "8008");
        // Later counts are relative to this one, because how many dictionaries a default style
        // starts with is up to the engine.
        const int rows = list->topLevelItemCount();
        EXPECT_FALSE(Control<QAbstractButton>(page, "8004")->isEnabled()) << "nothing selected";
        // Load: both new files, chosen from "All Files".
        OnDialog("218", [&](QDialog* load) {
          auto* kinds = Control<QComboBox>(load, "1140");
          EXPECT_EQ(kinds->currentText(), "All Files");
          auto* files = Control<QListWidget>(load, "1145");
          for (const char* name : {"Alpha", "Beta"}) {
            const auto items = files->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << name;
            items.front()->setSelected(true);
          }
          Click(load, "1");
        });
        // Returns only after the Load dialog has closed, so the rows it added can be checked at
        // once. They go in at the top: Alpha at 0, Beta at 1, the earlier ones below.
        Click(page, "8003");
        ASSERT_EQ(list->topLevelItemCount(), rows + 2);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Alpha");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "User Dictionary");
        // Load again: the listed files are not offered.
        OnDialog("218", [&](QDialog* load) {
          EXPECT_TRUE(Control<QListWidget>(load, "1145")->findItems("Alpha", Qt::MatchExactly).isEmpty());
          Click(load, "2");
        });
        Click(page, "8003");
        // New: refused names first, each before anything changes.
        OnDialog("218", [&](QDialog* create) {
          auto* name = Control<QLineEdit>(create, "1143");
          EXPECT_FALSE(Control<QAbstractButton>(create, "1")->isEnabled()) << "no name yet";
          // "ALPHA" collides with the existing Alpha because names are compared without regard to
          // case. The message for the malformed name is the engine's own.
          const struct {
            const char* name;
            QString message;
          } refused[] = {
              {"bad/name", QString::fromStdU16String(EngineMessage(2, u"bad/name"))},
              {"ALPHA", "File already exists"},
          };
          for (const auto& r : refused) {
            name->setText(r.name);
            bool alerted = false;
            // Armed anew for each name, before the OK click that raises the alert. The click
            // returns once the alert is answered, so `alerted` is settled by then.
            OnDialog("alert", [&](QDialog* alert) {
              alerted = true;
              EXPECT_EQ(AlertText(alert), r.message) << r.name;
              Click(alert, "1");
            });
            Click(create, "1");
            EXPECT_TRUE(alerted) << r.name;
            EXPECT_TRUE(create->isVisible()) << "the dialog stays open";
          }
          name->setText("Gamma");
          Click(create, "1");
        });
        Click(page, "8005");
        ASSERT_EQ(list->topLevelItemCount(), rows + 3);
        EXPECT_EQ(list->topLevelItem(1)->text(0), "Gamma") << "before the row selected";
        // Remove Beta.
        list->setCurrentItem(list->topLevelItem(2));
        EXPECT_TRUE(Control<QAbstractButton>(page, "8004")->isEnabled());
        Click(page, "8004");
        EXPECT_EQ(list->topLevelItemCount(), rows + 2);
        // Down then Up on the first row.
        list->setCurrentItem(list->topLevelItem(0));
        EXPECT_FALSE(Control<QAbstractButton>(page, "8001")->isEnabled());
        Click(page, "8002");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "Alpha");
        Click(page, "8001");
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Alpha");
        Click(page, "1");
        // Set as the last step, so a failed ASSERT that leaves the driver early shows up as a page
        // not driven to its end.
        driven = true;
      },
      nullptr);
  Trigger(MainWindow::kEditDictionaries);
  EXPECT_TRUE(driven);
  EXPECT_EQ(Changes(before, ReadStore()), std::set<std::string>{"*" + ej + "\\Work"});
  const framework::HNDictionaryInformationHelper files(Engine(kEJ).Get());
  gamma = files.GetDictionaryMangledName(2, u"Gamma");
  // Alpha was loaded and Gamma created before Beta, which was then removed, so these two come
  // ahead of the style's former list.
  std::vector<std::u16string> expected{alpha, gamma};
  expected.insert(expected.end(), before_list.begin(), before_list.end());
  EXPECT_EQ(StoredDictionaries(kEJ, "Work"), expected);
  const auto available = files.GetAvailableDictionaries(2);
  EXPECT_NE(std::find(available.begin(), available.end(), gamma), available.end())
      << "New created the file";
}

TEST_F(StylePagesTest, UserDataDialogChangesFilesAndTheStylesFollow) {
  const std::u16string alpha = CreateUserDictionary(u"Alpha");
  const std::u16string beta = CreateUserDictionary(u"Beta");
  const std::u16string gone = CreateUserDictionary(u"Gone");
  // Replaces the fixture's styles so that the users of each file are known: Alpha is in Work and
  // Ａｂ, Beta in Work only, Gone in none. Plain names Alpha too but belongs to the other pair and
  // must not follow.
  SaveStyle(kEJ, "Work", [&](PreferencesAccessor& s) {
    s.SetPreferenceA("Politeness", "Da");
    s.SetDictionaryList({alpha, beta});
  });
  SaveStyle(kEJ, "Ａｂ", [&](PreferencesAccessor& s) { s.SetDictionaryList({alpha}); });
  SaveStyle(kJE, "Plain", [&](PreferencesAccessor& s) { s.SetDictionaryList({alpha}); });
  const std::string ej = EngineKey(kEJ);
  MainWindow& window = OpenOn(kEJ, "Work");
  Trigger(MainWindow::kDictionaryData);
  UserDataDialog* dialog = window.user_data_dialog();
  ASSERT_TRUE(dialog && dialog->isVisible());
  auto* list = dialog->findChild<QTreeWidget*>("1156");
  // Looks the item up afresh on each call, because the list may be refilled after a change and an
  // old pointer would dangle. Gives null unless exactly one row has the name.
  const auto row = [&](const char* name) -> QTreeWidgetItem* {
    const auto items = list->findItems(name, Qt::MatchExactly, 0);
    return items.size() == 1 ? items.front() : nullptr;
  };
  ASSERT_TRUE(LoopUntil([&] { return row("Alpha") && row("Beta"); }));
  EXPECT_EQ(row("Alpha")->text(1), "Work style, Full-width");
  EXPECT_EQ(window.command_action(MainWindow::kDictionaryData)->isChecked(), true);

  // Each step: a file selected, a command, the dialogs it opens answered.
  const auto answer = [](int button) {
    return [button](QDialog* alert) { Click(alert, button == 1 ? "1" : "2"); };
  };
  const auto name_prompt = [](const char* name) {
    return [name](QDialog* prompt) {
      Control<QLineEdit>(prompt, "1150")->setText(name);
      Click(prompt, "1");
    };
  };
  struct Step {
    const char* dialog;
    std::function<void(QDialog*)> drive;
    QString alert_text;  // when not empty, the alert shows it
  };
  // The cases build on each other: the first renames Alpha to Delta, the third is refused because
  // "DELTA" matches that new name, and the last needs Beta still there after two refusals and a
  // No.
  const struct {
    const char* what;
    const char* file;
    int command;
    std::vector<Step> steps;
    std::set<std::string> changes;
  } cases[] = {
      {"rename a file two styles use",
       "Alpha",
       UserDataDialog::kRename,
       {{"alert", answer(1),
         "User Dictionaries[ Alpha ] is used by translation styles.\nRename it anyway?"},
        {"newFileName", name_prompt("Delta"), ""}},
       {"*" + ej + "\\Work", "*" + ej + "\\Ａｂ"}},
      {"rename to a name the engine refuses",
       "Beta",
       UserDataDialog::kRename,
       {{"alert", answer(1), ""},
        {"newFileName", name_prompt("bad/name"), ""},
        {"alert", answer(1), QString::fromStdU16String(EngineMessage(2, u"bad/name"))}},
       {}},
      {"rename to a listed name in another case",
       "Beta",
       UserDataDialog::kRename,
       {{"alert", answer(1), ""},
        {"newFileName", name_prompt("DELTA"), ""},
        {"alert", answer(1), "File already exists"}},
       {}},
      {"delete answered No", "Beta", UserDataDialog::kDelete, {{"alert", answer(2), ""}}, {}},
      {"delete a file a style uses",
       "Beta",
       UserDataDialog::kDelete,
       {{"alert", answer(1),
         "User Dictionaries[ Beta ] will be deleted.\nTranslation styles use this file. Continue?"}},
       {"*" + ej + "\\Work"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(LoopUntil([&] { return row(c.file) != nullptr; })) << c.file;
    list->clearSelection();
    row(c.file)->setSelected(true);
    const Store before = ReadStore();
    std::vector<bool> driven(c.steps.size(), false);
    // Each step's watch starts when the step before it ran.
    std::function<void(std::size_t)> arm = [&](std::size_t i) {
      if (i >= c.steps.size()) return;
      OnDialog(c.steps[i].dialog, [&, i](QDialog* d) {
        driven[i] = true;
        if (!c.steps[i].alert_text.isEmpty()) {
          EXPECT_EQ(AlertText(d), c.steps[i].alert_text);
        }
        // Comes before `drive`, whose click may open the next dialog and wait for it; armed
        // afterwards, the watch would come too late and nobody would answer.
        arm(i + 1);
        c.steps[i].drive(d);
      });
    };
    arm(0);
    dialog->command(c.command)->trigger();
    for (std::size_t i = 0; i < driven.size(); ++i) EXPECT_TRUE(driven[i]) << "step " << i;
    // If an expected dialog never came, its watch would still point at this pass's locals and
    // could answer a dialog of the next case.
    StopDialogWatches();
    EXPECT_EQ(Changes(before, ReadStore()), c.changes);
  }
  // What the styles name now; the other pair's style is untouched.
  const framework::HNDictionaryInformationHelper files(Engine(kEJ).Get());
  const std::u16string delta = files.GetDictionaryMangledName(2, u"Delta");
  // Work went from Alpha, Beta to Delta, Beta by the rename and to Delta alone by the delete; Ａｂ
  // only went from Alpha to Delta.
  EXPECT_EQ(StoredDictionaries(kEJ, "Work"), std::vector<std::u16string>{delta});
  EXPECT_EQ(StoredDictionaries(kEJ, "Ａｂ"), std::vector<std::u16string>{delta});
  EXPECT_EQ(StoredDictionaries(kJE, "Plain"), std::vector<std::u16string>{alpha});
  EXPECT_TRUE(LoopUntil([&] { return row("Delta") && !row("Alpha") && !row("Beta"); }));

  // A rename the engine cannot carry out (the file went behind the dialog's
  // back) says so, and nothing changes.
  window.EnableUserDataWatch(false);
  fs::remove(fs::path(files.GetDictionaryFilePath(2, gone)));
  list->clearSelection();
  row("Gone")->setSelected(true);
  const Store before = ReadStore();
  bool alerted = false;
  // No style uses Gone, so the name prompt comes first, without the question asked for Alpha and
  // Beta.
  OnDialog("newFileName", [&](QDialog* prompt) {
    // Armed inside the prompt's driver, before the name is confirmed, because the failure alert
    // follows from that click.
    OnDialog("alert", [&](QDialog* alert) {
      alerted = true;
      EXPECT_NE(AlertText(alert), "Cannot delete file");
      EXPECT_FALSE(AlertText(alert).isEmpty());
      Click(alert, "1");
    });
    name_prompt("Went")(prompt);
  });
  dialog->command(UserDataDialog::kRename)->trigger();
  window.EnableUserDataWatch(true);
  EXPECT_TRUE(alerted);
  EXPECT_EQ(Changes(before, ReadStore()), std::set<std::string>{});
  EXPECT_NE(row("Gone"), nullptr) << "the entry stays";

  // Ctrl+D's command hides it again.
  Trigger(MainWindow::kDictionaryData);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(StylePagesTest, PresetFilesAreEmptiedNotDeleted) {
  OpenOn(kEJ, "Work");
  Trigger(MainWindow::kDictionaryData);
  UserDataDialog* dialog = window_->user_data_dialog();
  auto* list = dialog->findChild<QTreeWidget*>("1156");
  QTreeWidgetItem* preset = nullptr;
  ASSERT_TRUE(LoopUntil([&] {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      // A leading underscore marks a preset file's name; an ordinary user dictionary must not take
      // its place here.
      if (list->topLevelItem(i)->text(0).startsWith('_')) preset = list->topLevelItem(i);
    }
    return preset != nullptr;
  })) << "the engine keeps a standard user dictionary";
  const QString name = preset->text(0);
  list->clearSelection();
  preset->setSelected(true);
  EXPECT_FALSE(dialog->command(UserDataDialog::kRename)->isEnabled());
  ASSERT_TRUE(dialog->command(UserDataDialog::kDelete)->isEnabled());
  // The styles made from the engine's defaults use it: a second question.
  bool asked = false, asked_again = false;
  OnDialog("alert", [&](QDialog* alert) {
    asked = true;
    EXPECT_TRUE(AlertText(alert).contains("is a preset")) << AlertText(alert).toStdString();
    // The second question is armed before the first is answered, since the answer brings it up at
    // once.
    OnDialog("alert", [&](QDialog* again) {
      asked_again = true;
      EXPECT_TRUE(AlertText(again).startsWith("Translation styles use"));
      Click(again, "1");
    });
    Click(alert, "1");
  });
  dialog->command(UserDataDialog::kDelete)->trigger();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(asked_again);
  EXPECT_EQ(list->findItems(name, Qt::MatchExactly, 0).size(), 1) << "kept, emptied";
}

// A suite engine keeps no user-data services: no files are listed and a
// new name is refused with the fallback text, in either UI language.
TEST_F(StylePagesTest, SuiteEnginesShowTheFallbackTexts) {
  const struct {
    int ui;
    const char* invalid;
  } cases[] = {{0, "Dictionary name is invalid."}, {1, "相応しい名前ではありません。"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ui);
    framework::GetUiLanguageSetting().SetIndex(c.ui);
    ComPtr<ITranslationEngine3> engine;
    ASSERT_EQ(Engine(kCsJ).As(&engine), S_OK);
    ComPtr<IDispatch> prefs;
    ASSERT_EQ(engine->GetDefaultPreferences(prefs.GetAddressOf()), S_OK);
    // Describes a New dialog for user dictionaries: the name field is present and one file can be
    // picked. The dialog is built directly on the suite engine, with no main window or option page
    // behind it.
    DictionariesDialog::Use use;
    use.kinds = 2;
    use.name_entry = true;
    use.single_selection = true;
    DictionariesDialog dialog(nullptr, nullptr, ComPtr<IDispatch>(engine).Get(), prefs.Get(), use,
                              c.ui);
    EXPECT_EQ(dialog.findChild<QListWidget*>("1145")->count(), 0);
    bool alerted = false;
    OnDialog("218", [&](QDialog* d) {
      Control<QLineEdit>(d, "1143")->setText("Mine");
      OnDialog("alert", [&, d](QDialog* alert) {
        alerted = true;
        EXPECT_EQ(AlertText(alert).toStdString(), c.invalid);
        Click(alert, "1");
        // The refused name leaves the dialog open, so it has to be cancelled for exec to return.
        // The click is queued to run once the alert has closed, and is dropped if `d` is gone by
        // then.
        QTimer::singleShot(0, d, [d] { Click(d, "2"); });
      });
      Click(d, "1");
    });
    // Blocks until the queued Cancel closes the dialog, which is why the result is Rejected; the
    // watch for "218" had to be armed before it.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(alerted);
  }
}

}  // namespace
}  // namespace pellam::styles
