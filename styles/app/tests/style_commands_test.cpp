// The style commands on the offscreen platform against the stand-in
// English-Japanese engines, each reached as the user reaches it (the Edit
// and Help menus, F2) and its dialog driven from a timer: the style store
// compared before and after each; names refused as taken; the 20-styles
// limit; the texts of both UI languages; the watches' pause around the
// window's own changes against the same changes made by other processes;
// file references followed by every style that names the file; the tool
// command table. PELLAM_SCREENSHOT_DIR=<folder> saves each dialog.
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/styles/style_name_converter.h"
#include "framework/ui/alert_dialog.h"
#include "framework/ui/option_chooser_button_support_templates.h"
#include "framework/watchers/registry_key_watcher.h"
#include "platform/registry/reg_value.h"
#include "platform/storage/storage.h"
#include "platform/storage/storage_file.h"
#include "styles/app/style_list.h"
#include "styles/app/tests/dialog_driver.h"
#include "styles/app/tests/style_fixture.h"
#include "styles/app/tool_command.h"
#include "styles/transfer/user_data_kind.h"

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
using testing::NameStyles;
using testing::OnDialog;
using testing::ReadStore;
using testing::ScreenshotFolder;
using testing::StopDialogWatches;
using testing::Store;
namespace fs = std::filesystem;

// Adds the end of pending dialog watches to the window fixture, and two helpers: one waits for the
// window's list to catch up with the store, the other reads a stored record past the window.
class StyleCommandsTest : public testing::WindowFixture {
 protected:
  void TearDown() override {
    // The steps of a watch often capture a test's locals by reference, and those are gone by now.
    // Watches still waiting are deleted before the rest of the teardown.
    StopDialogWatches();
    WindowFixture::TearDown();
  }
  // Waits until the reloaded list has (or lacks) the style.
  bool WaitForStyle(const std::string& id, bool present) {
    // With present false it waits for the style to disappear. It returns false when the time runs
    // out, so callers have to check the result.
    return LoopUntil([&] { return (window_->styles().Find(id) != nullptr) == present; });
  }
  // A preference of the style's stored record.
  static std::string Preference(const char* pair, const std::string& id, std::u16string_view name) {
    return ToUtf8(PreferencesAccessor(StoredStyle(pair, id).Get()).GetPreference(name));
  }
};

// Runs the commands one after another in one window, comparing the whole store before and after
// each. The cases build on each other: Work is copied before it is renamed, and its properties
// change after the rename.
TEST_F(StyleCommandsTest, EachCommandWritesWhatItShouldAndNothingElse) {
  // A style with the same identifier in the other pair, to show at the end that renaming Work in
  // English to Japanese leaves its display name alone.
  SaveStyle(kJE, "Work");
  NameStyles(kJE, {{u"Work", u"JE work"}});
  // The common start of the expected change names: a backslash and the engine's key, after which a
  // record or a \Name entry follows.
  const std::string ej = EngineKey(kEJ);
  // A template file: a style record saved into a compound file.
  const fs::path templates = fs::temp_directory_path() / "style_templates";
  fs::create_directories(templates);
  {
    ComPtr<ITranslationEngine3> engine;
    ASSERT_EQ(Engine(kEJ).As(&engine), S_OK);
    ComPtr<IDispatch> prefs;
    ASSERT_EQ(engine->GetDefaultPreferences(prefs.GetAddressOf()), S_OK);
    // Differs from the default style's value, so a new style with "Da" made while the default is
    // selected must have got it from the template.
    PreferencesAccessor(prefs.Get()).SetPreferenceA("Politeness", "Da");
    // The storage is opened for exclusive use. Its pointer goes at the end of this block, which
    // closes the file before the New dialog has to read it.
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile((templates / "Letters.zdpej").u16string().c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               storage.GetAddressOf()),
              S_OK);
    ComPtr<IPersistStorage> persist;
    ASSERT_EQ(prefs->QueryInterface(IPersistStorage::kIid,
                                    reinterpret_cast<void**>(persist.GetAddressOf())),
              S_OK);
    // FALSE tells the object that this storage is not the one it was loaded from, so it has to
    // write itself in full.
    ASSERT_EQ(persist->Save(storage.Get(), FALSE), S_OK);
    ASSERT_EQ(storage->Commit(0), S_OK);
  }
  // Has the template extension but no compound file inside, for the case where New must write
  // nothing.
  std::ofstream(templates / "Broken.zdpej") << "not a compound file";
  auto techdict =
      RegKey::Create(HKEY_CURRENT_USER, u"SOFTWARE\\" PELLAM_PRODUCT_PATH u"\\TechDict\\EtoJ");
  ASSERT_TRUE(techdict);
  // Set before the first New dialog opens, so that its chooser can offer the two files written
  // above.
  ASSERT_EQ(techdict->WriteString(u"InstallFolder", templates.u16string()), ERROR_SUCCESS);

  // Builds the step for the New dialog. With a null title the chooser stays as it is and the new
  // style copies the selected one; otherwise the template with that title is chosen first. The
  // captured pointers are string literals and outlive the step.
  const auto new_style = [](const char* name, const char* title) {
    return [=](QDialog* dialog) {
      auto* button = dialog->findChild<framework::OptionChooserButtonSupportTemplates*>("1114");
      ASSERT_TRUE(button);
      if (title) {
        for (const std::string& url : button->template_urls()) {
          // Templates are known by URL, so the wanted one is found by comparing the title derived
          // from each URL.
          if (framework::OptionChooserButtonSupportTemplates::GetTemplateTitle(url) == title) {
            button->SelectTemplate(url);
          }
        }
      }
      Control<QLineEdit>(dialog, "1110")->setText(QString::fromUtf8(name));
      Click(dialog, "1");
    };
  };
  const struct {
    const char* what;
    const char* selected;
    int command;  // F2 for Rename
    const char* dialog;
    std::function<void(QDialog*)> drive;
    // Expected result in the notation of Changes: + added, - removed, * changed. An empty set
    // means the store must be untouched.
    std::set<std::string> changes;
  } cases[] = {
      {"New copying the selected style",
       "Work",
       MainWindow::kNewStyle,
       "215",
       new_style("Fresh", nullptr),
       {"+" + ej + "\\Fresh", "+" + ej + "\\Name\\Fresh"}},
      {"New from a template file",
       "",
       MainWindow::kNewStyle,
       "215",
       new_style("Letter", "Letters"),
       {"+" + ej + "\\Letter", "+" + ej + "\\Name\\Letter"}},
      {"New from a file that is no template",
       "",
       MainWindow::kNewStyle,
       "215",
       new_style("Broken", "Broken"),
       {}},
      {"New cancelled",
       "Work",
       MainWindow::kNewStyle,
       "215",
       [](QDialog* d) {
         // A name is typed before Cancel, so the empty change set shows that the text was dropped
         // and not merely missing.
         Control<QLineEdit>(d, "1110")->setText("Never");
         Click(d, "2");
       },
       {}},
      {"Rename: this pair's display name alone",
       "Work",
       Qt::Key_F2,
       "102",
       [](QDialog* d) {
         // The dialog offers the display name, not the identifier. The rename must change the
         // entry below \Name and leave the record itself alone.
         EXPECT_EQ(Control<QLabel>(d, "1004")->text(), "Work style");
         Control<QLineEdit>(d, "1006")->setText("Business");
         Click(d, "1");
       },
       {"*" + ej + "\\Name\\Work"}},
      {"Delete: the record and its display name",
       "Ａｂ",
       MainWindow::kDeleteStyle,
       "alert",
       [](QDialog* d) {
         // The question shows the identifier: this style's display name is "Full-width".
         EXPECT_EQ(AlertText(d), "Delete option [ Ａｂ ] style?");
         Click(d, "1");
       },
       {"-" + ej + "\\Ａｂ", "-" + ej + "\\Name\\Ａｂ"}},
      {"Delete answered No",
       "Work",
       MainWindow::kDeleteStyle,
       "alert",
       [](QDialog* d) { Click(d, "2"); },
       {}},
      {"Properties: the record, its dates kept",
       "Work",
       MainWindow::kStyleProperties,
       "104",
       [](QDialog* d) {
         // The title uses the identifier too; by now the display name is "Business".
         EXPECT_EQ(d->windowTitle(), "Work properties");
         Control<QLineEdit>(d, "1014")->setText("Ann");
         // The line break has to survive the way into the record and back, which is checked after
         // the loop.
         Control<QPlainTextEdit>(d, "1015")->setPlainText("For letters\nand mail");
         Click(d, "1");
       },
       {"*" + ej + "\\Work"}},
      {"Properties cancelled",
       "Work",
       MainWindow::kStyleProperties,
       "104",
       [](QDialog* d) {
         Control<QLineEdit>(d, "1014")->setText("Bob");
         Click(d, "2");
       },
       {}},
      {"About",
       "",
       MainWindow::kAbout,
       "100",
       [](QDialog* d) {
         EXPECT_EQ(Control<QLabel>(d, "1002")->text(), "Pellam");
         EXPECT_TRUE(Control<QLabel>(d, "1003")->text().startsWith("Translation Style Manager ("));
         // The About box has OK alone; Control returns null for an id that no child has.
         EXPECT_EQ(Control<QAbstractButton>(d, "2"), nullptr);
         Click(d, "1");
       },
       {}},
  };
  MainWindow& window = OpenOn(kEJ, "");
  // Read before the commands run, to tell later whether Properties kept the creation time and
  // whether the copy got its own.
  const std::string work_created = Preference(kEJ, "Work", u"PreferencesCreateDTM");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Asked again until it holds: a reload still due from the last command
    // selects the style it remembered.
    ASSERT_TRUE(LoopUntil([&] {
      if (window.view()->SelectedStyle() == c.selected) return true;
      window.view()->SelectStyle(0, c.selected);
      return false;
    })) << window.view()->SelectedStyle()
        << " of " << window.styles().count() << " styles, "
        << window.view()->style_list()->topLevelItemCount() << " rows, enabled "
        << window.isEnabled();
    // Taken after the selection has settled, so that the difference covers the command alone.
    const Store before = ReadStore();
    const int reloads = window.reloads();
    bool driven = false;
    // The watch has to be set first: the command returns once its dialog is closed, so the step
    // must run from the timer while the dialog's own event loop is running. That is why driven can
    // be checked right after the command.
    OnDialog(c.dialog, c.drive, &driven);
    if (c.command == Qt::Key_F2) {
      window.activateWindow();
      // The key press is to go through the window's F2 shortcut, which needs an active window.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      QTest::keyClick(&window, Qt::Key_F2);
    } else {
      Trigger(c.command);
    }
    EXPECT_TRUE(driven);
    // A command that changed the store is followed by a reload; waiting for it here keeps it out
    // of the next case. Where nothing changed there is no reload to wait for.
    if (!c.changes.empty()) {
      EXPECT_TRUE(LoopUntil([&] { return window.reloads() > reloads; }))
          << "the registry watch reloads the list";
    }
    // The sets are compared whole, so one extra value written by a command fails the case just as
    // a missing one does.
    EXPECT_EQ(Changes(before, ReadStore()), c.changes);
  }
  // What the records hold now.
  EXPECT_EQ(Preference(kEJ, "Fresh", u"Politeness"), "Da") << "copied from Work";
  EXPECT_NE(Preference(kEJ, "Fresh", u"PreferencesCreateDTM"), work_created)
      << "a copy is created now";
  EXPECT_EQ(Preference(kEJ, "Letter", u"Politeness"), "Da") << "the template's option";
  EXPECT_EQ(Preference(kEJ, "Work", u"PreferencesAuthor"), "Ann");
  EXPECT_EQ(Preference(kEJ, "Work", u"PreferencesComments"), "For letters\nand mail");
  EXPECT_EQ(Preference(kEJ, "Work", u"PreferencesCreateDTM"), work_created);
  const framework::StyleNameConverter names;
  EXPECT_EQ(names.GetStyleName(kEJ, "Work"), "Business");
  EXPECT_EQ(names.GetStyleName(kJE, "Work"), "JE work") << "another pair's style keeps its name";
  EXPECT_EQ(names.GetStyleName(kEJ, "Fresh"), "Fresh");
  fs::remove_all(templates);
}

// Each name is typed into the New dialog. A refused one must raise the alert and leave the store
// as it was, an accepted one must create the style. The comparison covers identifiers as well as
// display names.
TEST_F(StyleCommandsTest, NewRefusesANameThatIsTaken) {
  // "Work" shows as "Work style"; a style "Renamed" shows as "Other".
  SaveStyle(kEJ, "Renamed");
  NameStyles(kEJ, {{u"Renamed", u"Other"}});
  const struct {
    const char* name;
    bool refused;
  } cases[] = {
      {"Default", true},      {"DEFAULT", true},
      {"work STYLE", true},   {"renamed", true},  // an identifier whose display name is another
      {"ａｂ", true},                             // the registry's name for "Ａｂ"
      {"Full-widtｈ", false},  // differs from "Full-width" in a double-byte letter
      {"Work", true},
  };
  MainWindow& window = OpenOn(kEJ, "Work");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool refused = false, driven = false;
    // Two watches are nested: the step for the name dialog sets the one for the alert before it
    // clicks OK, because that click does not return while the alert is open.
    OnDialog(
        "215",
        [&](QDialog* dialog) {
          Control<QLineEdit>(dialog, "1110")->setText(QString::fromUtf8(c.name));
          OnDialog(
              "alert",
              [&, dialog](QDialog* alert) {
                refused = true;
                EXPECT_EQ(AlertText(alert), "This style is already exists.");
                Click(alert, "1");
                // The name dialog stays open after the alert.
                QTimer::singleShot(0, dialog, [dialog] { Click(dialog, "2"); });
              },
              nullptr);
          Click(dialog, "1");
        },
        &driven);
    const Store before = ReadStore();
    window.RunCommand(MainWindow::kNewStyle);
    EXPECT_TRUE(driven);
    EXPECT_EQ(refused, c.refused);
    // After an accepted name no alert came and its watch is still waiting, holding references to
    // this round's variables. It must end before they go out of scope and before the next case
    // opens a dialog.
    StopDialogWatches();
    // The window's list follows the store with a delay, so the new style is waited for. It stays
    // in the store for the cases that follow.
    if (!c.refused) EXPECT_TRUE(WaitForStyle(c.name, true));
    if (c.refused) EXPECT_EQ(Changes(before, ReadStore()), std::set<std::string>{});
  }
}

TEST_F(StyleCommandsTest, NewStopsAtTwentyStyles) {
  // Sixteen styles, S3 to S18, join the three the pair already has, which makes 19: one below the
  // limit.
  for (int i = 3; i < 19; ++i) SaveStyle(kEJ, "S" + std::to_string(i));
  for (const int ui : {0, 1}) {
    framework::GetUiLanguageSetting().SetIndex(ui);
    MainWindow& window = OpenOn(kEJ, "");
    ASSERT_EQ(window.styles().count(), 19u);
    bool opened = false;
    // Cancelled, so the count is still 19 afterwards.
    OnDialog(
        "215", [](QDialog* d) { Click(d, "2"); }, &opened);
    window.RunCommand(MainWindow::kNewStyle);
    EXPECT_TRUE(opened) << "19 styles: the dialog opens";

    SaveStyle(kEJ, "S19");
    // The twentieth style was saved outside the window, whose count is right only after the
    // reload. The command must not run before that.
    ASSERT_TRUE(WaitForStyle("S19", true));
    bool alerted = false;
    OnDialog(
        "alert",
        [&](QDialog* alert) {
          EXPECT_EQ(AlertText(alert),
                    ui == 0 ? QString("Max Over")
                            : QString::fromUtf8("これ以上の翻訳スタイルを作成することはで"
                                                "きません。\n翻訳スタイルの数の上限は翻訳方向"
                                                "ごとに20までです。"));
          Click(alert, "1");
        },
        &alerted);
    window.RunCommand(MainWindow::kNewStyle);
    EXPECT_TRUE(alerted);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no name dialog after the alert";
    // Closes the window before S19 is deleted; the next round opens a new one in the other
    // language.
    window_.reset();
    std::string title;
    Engine(kEJ, &title);
    const TranslationEnginePrefsFile store;
    // Back to 19 styles, which the next round expects when it starts.
    ASSERT_EQ(framework::DeleteEnginePrefs(store.key(), title, "S19"), S_OK);
  }
}

// For each language and pair, opens the New, Rename and Properties dialogs and the delete
// question, and leaves them all by Cancel. Nothing is stored, so Work is still there for the next
// case.
TEST_F(StyleCommandsTest, DialogsSpeakTheUiLanguageAndAskAboutTheirOwnPair) {
  // Gives the other pair a style Work too, so that the third case can ask about the same name in
  // that pair.
  SaveStyle(kJE, "Work");
  const struct {
    int ui;
    const char* ok;
    const char* cancel;
    const char* pair;
    // The Japanese question names the pair in front of the identifier, the English one does not.
    const char* question_start;
    const char* new_caption;
  } cases[] = {
      {0, "OK", "Cancel", kEJ, "Delete option [ Work ]", "E to J New Style"},
      {1, "OK", "キャンセル", kEJ, "E to J 翻訳スタイル [ Work ]", "E to J 翻訳スタイルの新規作成"},
      {1, "OK", "キャンセル", kJE, "J to E 翻訳スタイル [ Work ]", "J to E 翻訳スタイルの新規作成"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pair + std::string(" ") + std::to_string(c.ui));
    // The language is set while no window is open, since each case builds its window anew.
    framework::GetUiLanguageSetting().SetIndex(c.ui);
    MainWindow& window = OpenOn(c.pair, "Work");
    const auto buttons = [&](QDialog* d) {
      EXPECT_EQ(Control<QAbstractButton>(d, "1")->text(), QString::fromUtf8(c.ok));
      EXPECT_EQ(Control<QAbstractButton>(d, "2")->text(), QString::fromUtf8(c.cancel));
      Click(d, "2");
    };
    for (const auto& [command, name] :
         {std::pair{MainWindow::kNewStyle, "215"}, std::pair{MainWindow::kRenameStyle, "102"},
          std::pair{MainWindow::kStyleProperties, "104"}}) {
      bool driven = false;
      OnDialog(
          name,
          [&](QDialog* d) {
            if (command == MainWindow::kNewStyle) {
              EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.new_caption));
            }
            if (command == MainWindow::kRenameStyle) {
              auto* ok = Control<QAbstractButton>(d, "1");
              auto* edit = Control<QLineEdit>(d, "1006");
              // OK follows the text: disabled while the old name stands, enabled once an "x" is
              // added, disabled again when the field is empty.
              EXPECT_FALSE(ok->isEnabled()) << "the old name unchanged";
              edit->setText(edit->text() + "x");
              EXPECT_TRUE(ok->isEnabled());
              edit->clear();
              EXPECT_FALSE(ok->isEnabled());
            }
            buttons(d);
          },
          &driven);
      window.RunCommand(command);
      EXPECT_TRUE(driven) << name;
    }
    bool asked = false;
    // The delete question is an alert box, found by its type and not by an object name, so it is
    // driven apart from the three dialogs above.
    OnDialog(
        "alert",
        [&](QDialog* d) {
          EXPECT_TRUE(AlertText(d).startsWith(QString::fromUtf8(c.question_start)))
              << AlertText(d).toStdString();
          Click(d, "2");
        },
        &asked);
    window.RunCommand(MainWindow::kDeleteStyle);
    EXPECT_TRUE(asked);
    window_.reset();
  }
}

TEST_F(StyleCommandsTest, TheDefaultStyleCanBeDescribedButNotRenamedOrDeleted) {
  MainWindow& window = OpenOn(kEJ, "");
  EXPECT_FALSE(window.command_action(MainWindow::kRenameStyle)->isEnabled());
  EXPECT_FALSE(window.command_action(MainWindow::kDeleteStyle)->isEnabled());
  EXPECT_TRUE(window.command_action(MainWindow::kStyleProperties)->isEnabled());
  // RunCommand refuses a disabled command by returning false, so it cannot be used to get round
  // the menu's state.
  EXPECT_FALSE(window.RunCommand(MainWindow::kRenameStyle));
  QTest::keyClick(&window, Qt::Key_F2);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "F2 opens nothing";
  window.view()->SelectStyle(0, "Work");
  // The selection is taken over later, from the event loop, and the menu state after it, hence the
  // wait.
  ASSERT_TRUE(
      LoopUntil([&] { return window.command_action(MainWindow::kRenameStyle)->isEnabled(); }));
  EXPECT_TRUE(window.command_action(MainWindow::kDeleteStyle)->isEnabled());
}

// Shows for the registry and for the user-data folder that the window ignores changes it made
// itself but still reacts to the same kind of change from another process.
TEST_F(StyleCommandsTest, OwnChangesCauseNoReloadWhileOtherProcessesChangesDo) {
  // Work names mine.zduej, so the replacement below has a record to rewrite; without one there
  // would be no save to observe.
  SaveStyle(kEJ, "Work",
            [](PreferencesAccessor& s) { s.SetDictionaryList({u"file:///USER/mine.zduej"}); });
  MainWindow& window = OpenOn(kEJ, "Work");
  ASSERT_TRUE(LoopUntil([&] { return window.styles().Find("Work") != nullptr; }));

  // The window's own save: a test watch of the store sees it, the window does not reload.
  struct Seen final : framework::RegistryKeyWatcher::Notifier {
    // Atomic, so that the count is right whichever thread the watcher notifies on.
    std::atomic<int> count{0};
    void Notify() override { ++count; }
    void WatchFailed(HRESULT) override {}
  } seen;
  // Declared after seen and therefore destroyed before it, so the watcher cannot notify an object
  // that is gone.
  framework::RegistryKeyWatcher test_watch(&seen, HKEY_CURRENT_USER,
                                           std::u16string(kTranslationEnginePrefsKey), true,
                                           REG_NOTIFY_CHANGE_LAST_SET);
  const int reloads = window.reloads();
  // The arguments are the kind, the new name and then the old one.
  ASSERT_TRUE(window.ReplaceFileInStyles(kUserDictionaries, u"file:///USER/moved.zduej",
                                         u"file:///USER/mine.zduej"));
  // The second watch proves that the save was announced. Without that, an unchanged reload count
  // could simply mean that the news had not arrived yet.
  ASSERT_TRUE(LoopUntil([&] { return seen.count > 0; }));
  // A queued call runs after whatever the watch posted before it.
  bool drained = false;
  QTimer::singleShot(50, [&] { drained = true; });
  ASSERT_TRUE(LoopUntil([&] { return drained; }));
  EXPECT_EQ(window.reloads(), reloads) << "the window's own save";

  // The same kind of change from another process reloads.
  testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/pellam-reg add \"HKCU\\" +
                      ToUtf8(kTranslationEnginePrefsKey) + EngineKey(kEJ) +
                      "\\Name\" -v Work -d \"Renamed outside\" >/dev/null");
  EXPECT_TRUE(LoopUntil([&] { return window.reloads() > reloads; }));
  EXPECT_TRUE(LoopUntil([&] {
    // The list may be without a current row while it is being refilled, so the row is checked
    // before its text is read.
    auto* row = window.view()->style_list()->currentItem();
    return row && row->text(0) == "Renamed outside";
  })) << "the list shows the display name the other process wrote";

  // The folder: the window's own file change is not told, another process's is.
  const fs::path folder = window.user_data_folder() / "USER";
  const int changes = window.user_data_changes();
  // The window's own file work is bracketed by pausing and resuming the watch. The file is created
  // and removed inside the pause, so nothing of it is left when watching resumes.
  window.EnableUserDataWatch(false);
  std::ofstream(folder / "Own.zduej") << "x";
  fs::remove(folder / "Own.zduej");
  window.EnableUserDataWatch(true);
  testing::RunProgram("touch '" + (folder / "Other.zduej").string() + "'");
  ASSERT_TRUE(LoopUntil([&] { return window.user_data_changes() > changes; }));
  bool settled = false;
  // Leaves time for further notifications after the first one, so that the check below can find
  // exactly one change and not just at least one.
  QTimer::singleShot(50, [&] { settled = true; });
  ASSERT_TRUE(LoopUntil([&] { return settled; }));
  EXPECT_EQ(window.user_data_changes(), changes + 1) << "only the other process's file";
}

// A and B both name the same file, A as a dictionary and B as a learning file, while C names
// another one. A replacement must reach just the styles that name the file as the given kind.
TEST_F(StyleCommandsTest, EveryStyleThatNamesAFileFollowsIt) {
  // Upper case here and lower case in the records: file references have to be matched without
  // regard to case.
  const std::u16string mine = u"file:///USER/MINE.JAU";
  SaveStyle(kJE, "A", [&](PreferencesAccessor& s) {
    s.SetDictionaryList({u"file:///USER/other.jau", u"file:///USER/mine.jau"});
  });
  SaveStyle(kJE, "B", [&](PreferencesAccessor& s) {
    s.SetNumberedList(u"LearningFile_", {u"file:///USER/mine.jau"});
    s.SetPreferenceA("UseLearning", "1");
  });
  SaveStyle(kJE, "C",
            [&](PreferencesAccessor& s) { s.SetDictionaryList({u"file:///USER/x.jau"}); });
  MainWindow& window = OpenOn(kJE, "");
  // Two styles the pair already has, plus A, B and C.
  ASSERT_TRUE(LoopUntil([&] { return window.styles().count() == 5; }));
  const std::string je = EngineKey(kJE);

  std::u16string typed = u"file:///USER/renamed.jau";
  // The name is changed in place. The result is false for a kind that is not handled, as for the
  // .sef name below.
  EXPECT_TRUE(window.NormalizeNameForKind(kUserDictionaries, typed));
  EXPECT_EQ(typed, u"FILE:///USER/RENAMED.JAU") << "Japanese to English names are upper-cased";
  std::u16string sef = u"a.sef";
  EXPECT_FALSE(window.NormalizeNameForKind(kSefFiles, sef));

  // The answer lists display names, and a style without one appears as 一般. B is missing because it
  // names the file as a learning file, not as a dictionary.
  EXPECT_EQ(window.StylesUsingFile(kUserDictionaries, mine), std::vector<std::string>{"一般"})
      << "A, which has no display name";
  EXPECT_FALSE(window.IsFileInCurrentStyle(kUserDictionaries, mine)) << "the default style";
  window.view()->SelectStyle(0, "A");
  ASSERT_TRUE(LoopUntil([&] { return window.view()->SelectedStyle() == "A"; }));
  EXPECT_TRUE(window.IsFileInCurrentStyle(kUserDictionaries, mine));
  EXPECT_FALSE(window.IsFileInCurrentStyle(kTmaFiles, u"file:///USER/x.jau"));

  Store before = ReadStore();
  // A's list is other.jau at 0 and mine.jau at 1. The replacement rewrites entry 1 and leaves
  // entry 0 and the order alone.
  EXPECT_TRUE(window.ReplaceFileInStyles(kUserDictionaries, typed, mine));
  EXPECT_EQ(Changes(before, ReadStore()), std::set<std::string>{"*" + je + "\\A"});
  EXPECT_EQ(Preference(kJE, "A", u"Dictionary_1"), ToUtf8(typed));
  EXPECT_EQ(Preference(kJE, "A", u"Dictionary_0"), "file:///USER/other.jau");

  before = ReadStore();
  // An empty new name removes the reference. B's single learning file goes, so entry 0 becomes
  // empty and UseLearning drops from "1" to "0".
  EXPECT_TRUE(window.ReplaceFileInStyles(kLearningFiles, u"", mine));
  EXPECT_EQ(Changes(before, ReadStore()), std::set<std::string>{"*" + je + "\\B"});
  EXPECT_EQ(Preference(kJE, "B", u"LearningFile_0"), "");
  EXPECT_EQ(Preference(kJE, "B", u"UseLearning"), "0") << "no learning file is left";

  before = ReadStore();
  // By now A names the renamed file and B none, so nothing matches: the result is false and no
  // record is written.
  EXPECT_FALSE(window.ReplaceFileInStyles(kUserDictionaries, u"", mine)) << "no style names it now";
  EXPECT_EQ(Changes(before, ReadStore()), std::set<std::string>{});
}

// Starts a small script as the tool and lets it report how many arguments it got and what the
// first one was.
TEST_F(StyleCommandsTest, AToolStartsWithTheFileAsItsOneArgument) {
  const fs::path folder = fs::temp_directory_path() / "tool_command";
  fs::create_directories(folder);
  const fs::path tool = folder / "tool.sh";
  const fs::path out = folder / "args.txt";
  // The script writes to a .tmp file and then moves it into place. The move makes the finished
  // file appear at once, so the wait for args.txt cannot end on half-written output.
  std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << ".tmp'\n"
                      << "mv '" << out.string() << ".tmp' '" << out.string() << "'\n";
  // A newly written file is not executable, and the tool is started by its path.
  fs::permissions(tool, fs::perms::owner_all);
  auto command = RegKey::Create(HKEY_LOCAL_MACHINE,
                                u"SOFTWARE\\" PELLAM_PRODUCT_PATH u"\\HNToolsCall\\Command_07");
  ASSERT_TRUE(command);
  ASSERT_EQ(command->WriteString(u"FileInfo", tool.u16string()), ERROR_SUCCESS);
  ASSERT_EQ(command->WriteString(u"AppInfo", u"User Dictionary Editor"), ERROR_SUCCESS);

  // Holds a space, a semicolon, a command substitution and quotes. If a shell took the name apart,
  // the argument count, the text or the file system would show it.
  const std::string file = "file:///USER/my dict; rm -rf x $(touch pwned) \"q\".zduej";
  EXPECT_FALSE(RunToolCommand(u"Command_07", file)) << "no AppType: nothing starts";
  ASSERT_EQ(command->WriteDword(u"AppType", 2), ERROR_SUCCESS);
  EXPECT_EQ(ReadToolCommand(u"Command_07").type, 2);
  // A command without a key is reported as type -1, the same value an unusable entry gets below.
  EXPECT_EQ(ReadToolCommand(u"Command_99").type, -1);
  ASSERT_TRUE(RunToolCommand(u"Command_07", file));
  // The tool runs as a process of its own and may finish after RunToolCommand returns, so its
  // output is waited for.
  ASSERT_TRUE(LoopUntil([&] { return fs::exists(out); }));
  std::ifstream lines(out);
  std::string count, argument;
  std::getline(lines, count);
  std::getline(lines, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, file);
  // The file would exist here if the $(touch pwned) in the name had been carried out.
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));

  // Replaces the path with 260 characters, which is already too long; the whole entry then counts
  // as missing, although its AppType is still 2.
  ASSERT_EQ(command->WriteString(u"FileInfo", std::u16string(260, u'x')), ERROR_SUCCESS);
  EXPECT_EQ(ReadToolCommand(u"Command_07").type, -1) << "a text of 260 bytes and more";
  fs::remove_all(folder);
}

}  // namespace
}  // namespace pellam::styles
