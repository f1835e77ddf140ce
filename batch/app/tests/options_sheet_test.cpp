// The options sheet on the offscreen platform: each page loads from the
// registry as the test leaves it, OK stores what was edited and Cancel
// nothing, the sheet remembers its page, the output-folder rules, the HTML
// extension list, and a refused write that stores nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "batch/app/error_handling_page.h"
#include "batch/app/general_options_page.h"
#include "batch/app/html_files_page.h"
#include "batch/app/options_sheet.h"
#include "batch/documents/html_prefs_file.h"
#include "batch/documents/vantrel_pref_file.h"
#include "framework/texts/ui_language_setting.h"
#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kVantrelKey = u"Software\\Halvorn_Corp\\PellamV21\\Vantrel";
constexpr const char16_t* kHtmlKey = u"Software\\Halvorn_Corp\\PellamV21\\CommonPreferences";

// The values are the tab positions, used both for SetActivePage and for comparing with
// active_page().
enum Page { kGeneral = 0, kHtml = 1, kErrors = 2 };

// nullopt means "not stored", which the tests must tell apart from a stored 0.
std::optional<DWORD> Dword(const char* name) {
  DWORD value = 0;
  if (!VantrelPrefFile().ReadDWORD(name, value)) return std::nullopt;
  return value;
}

std::optional<std::string> String(const char* name) {
  std::string value;
  if (!VantrelPrefFile().GetString(name, value)) return std::nullopt;
  return value;
}

// RunSheet drives a real modal sheet from timers, since Run() blocks until the sheet closes. What
// happened meanwhile is left in the members below for the test to check after it returns.
class OptionsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some tests compare message texts such as "Illegal folder", so the language must be fixed
    // first.
    framework::GetUiLanguageSetting().SetIndex(0);
    // Cleared before the test as well as after it, in case an earlier run ended without reaching
    // TearDown.
    ClearKeys();
    owner_.setGeometry(100, 100, 400, 300);
  }
  // Later tests of the program read these settings: none is left behind.
  void TearDown() override { ClearKeys(); }
  // Either key may be absent, as on a fresh profile; one that can't be opened is skipped.
  static void ClearKeys() {
    for (const char16_t* path : {kVantrelKey, kHtmlKey})
      if (auto key = RegKey::Open(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS))
        (void)key->DeleteTree(u"");
  }

  // Runs a sheet modally: `act` on it once the loop runs, then `finish`
  // (OK or Cancel). Message boxes are answered with `answer` and their texts
  // kept. Returns the sheet's result.
  int RunSheet(const std::function<void(OptionsSheet&)>& act, bool ok,
               QMessageBox::StandardButton answer = QMessageBox::Ok) {
    // The callback counts how often the sheet asks for the error log to be hidden.
    OptionsSheet sheet(&owner_, [this] { ++hidden_; });
    // A message box runs a modal loop of its own and holds up the code that opened it, be it `act`
    // or accept(). This repeating timer still fires in that loop and answers the box.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
      // The sheet is itself a modal widget; the cast lets only message boxes through.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages_.push_back(box->text().toStdString());
        // A box that lacks the wanted button is closed with done(), or its loop would never end.
        if (QAbstractButton* button = box->button(answer))
          button->click();
        else
          box->done(answer);
      }
    });
    boxes.start(20);
    // A sheet that stays open would block the whole test program, so after a minute it is failed
    // and closed.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      ADD_FAILURE() << "the sheet did not close";
      sheet.done(QDialog::Rejected);
    });
    watchdog.start(60000);
    // Runs once the sheet's loop is going. The page is noted before `act` can change it, so
    // shown_page_ tells where the sheet opened.
    QTimer::singleShot(0, &sheet, [&] {
      shown_page_ = sheet.active_page();
      act(sheet);
      if (ok) {
        // OK may be refused, which leaves the sheet visible. It is then cancelled so that Run()
        // can return; the result is then Rejected, and still_open_ is what tells a refusal from a
        // plain Cancel.
        sheet.accept();
        still_open_ = sheet.isVisible();
        if (still_open_) sheet.reject();
      } else {
        sheet.reject();
      }
    });
    return sheet.Run();
  }

  // Selecting the page first makes the sheet load it, so its widgets already hold the stored
  // values. P must be the class of the page at `index`: a mismatch makes the cast null, and it is
  // dereferenced.
  template <typename P>
  static P& PageOf(OptionsSheet& sheet, Page index) {
    sheet.SetActivePage(index);
    return *dynamic_cast<P*>(sheet.page(index));
  }

  QWidget owner_;
  int hidden_ = 0;
  int shown_page_ = -1;
  bool still_open_ = false;
  // Collects over all RunSheet calls of one test and is never cleared in between.
  std::vector<std::string> messages_;
};

TEST_F(OptionsSheetTest, AFreshProfileGetsTheSwitchDefaultsOnLoadAndNothingElseOnCancel) {
  RunSheet(
      [](OptionsSheet& sheet) {
        // The General page is loaded by opening the sheet; the other two load only when they are
        // selected.
        PageOf<HtmlFilesPage>(sheet, kHtml);
        PageOf<ErrorHandlingPage>(sheet, kErrors);
      },
      false);
  // The switches are stored although the sheet was cancelled: loading a page writes the defaults
  // it finds missing. The format and the folder have no such default and stay absent.
  EXPECT_EQ(Dword(vantrel_pref::kStartTranslationInList), 0u);
  EXPECT_EQ(Dword(vantrel_pref::kLoadAfterDeferredTranslation), 0u);
  EXPECT_EQ(Dword(vantrel_pref::kSaveDesignateFolder), 0u);
  EXPECT_EQ(Dword(vantrel_pref::kCreatePartialOutputOnErrors), 1u);
  EXPECT_EQ(Dword(vantrel_pref::kAppendErrorTextToOutput), 1u);
  EXPECT_EQ(Dword(vantrel_pref::kShowWarningsToo), 1u);
  EXPECT_FALSE(Dword(vantrel_pref::kOutputFileFormat));
  EXPECT_FALSE(String(vantrel_pref::kSaveTranslationFolder));
}

TEST_F(OptionsSheetTest, PagesShowTheStoredValuesAndOkStoresEditsCancelNot) {
  const fs::path folder = fs::temp_directory_path() / ("options_sheet_" + std::to_string(getpid()));
  fs::create_directories(folder);
  VantrelPrefFile prefs;
  ASSERT_EQ(prefs.SetDWORD(vantrel_pref::kStartTranslationInList, 1), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetDWORD(vantrel_pref::kOutputFileFormat, 1), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetDWORD(vantrel_pref::kShowWarningsToo, 1), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetDWORD(vantrel_pref::kCreatePartialOutputOnErrors, 0), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetString(vantrel_pref::kSaveTranslationFolder, folder.string()), ERROR_SUCCESS);

  // Used for both runs. Its checks of the loaded values also prove, the second time, that the
  // cancelled run stored none of its edits.
  auto edit = [&](OptionsSheet& sheet) {
    auto& general = PageOf<GeneralOptionsPage>(sheet, kGeneral);
    EXPECT_TRUE(general.start_at_once()->isChecked());
    EXPECT_EQ(general.format()->checkedId(), 1);
    EXPECT_EQ(general.folder()->text().toStdString(), folder.string());
    // kSaveDesignateFolder was not stored, so it loads as off and the folder can't be edited until
    // the box is ticked.
    EXPECT_FALSE(general.folder()->isEnabled());
    general.save_in_folder()->setChecked(true);
    EXPECT_TRUE(general.folder()->isEnabled());
    general.format()->button(2)->setChecked(true);
    auto& errors = PageOf<ErrorHandlingPage>(sheet, kErrors);
    EXPECT_FALSE(errors.write_partial()->isChecked());
    // Appending errors depends on partial output, which is stored as 0 here.
    EXPECT_FALSE(errors.append_errors()->isEnabled());
    EXPECT_TRUE(errors.show_warnings()->isChecked());
    errors.show_warnings()->setChecked(false);
  };
  EXPECT_EQ(RunSheet(edit, false), QDialog::Rejected);
  // This 0 is the default written on loading, not the ticked box.
  EXPECT_EQ(Dword(vantrel_pref::kSaveDesignateFolder), 0u);
  EXPECT_EQ(Dword(vantrel_pref::kOutputFileFormat), 1u);
  EXPECT_EQ(Dword(vantrel_pref::kShowWarningsToo), 1u);
  EXPECT_EQ(hidden_, 0);

  EXPECT_EQ(RunSheet(edit, true), QDialog::Accepted);
  EXPECT_EQ(Dword(vantrel_pref::kSaveDesignateFolder), 1u);
  EXPECT_EQ(Dword(vantrel_pref::kOutputFileFormat), 2u);
  EXPECT_EQ(Dword(vantrel_pref::kShowWarningsToo), 0u);
  EXPECT_EQ(String(vantrel_pref::kSaveTranslationFolder), folder.string());
  EXPECT_EQ(hidden_, 1) << "turning warnings off hides the error log";
  fs::remove_all(folder);
}

TEST_F(OptionsSheetTest, AnUnusableFolderKeepsTheSheetOpenOnTheGeneralPage) {
  RunSheet(
      [](OptionsSheet& sheet) {
        auto& general = PageOf<GeneralOptionsPage>(sheet, kGeneral);
        general.save_in_folder()->setChecked(true);
        general.folder()->setText("relative/name");
        // The General page is left before OK, so the refusal must not depend on that page being
        // the current one.
        sheet.SetActivePage(kErrors);
      },
      true);
  EXPECT_TRUE(still_open_);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Illegal folder");
  // 0 rather than absent, since loading the page stored the default.
  EXPECT_EQ(Dword(vantrel_pref::kSaveDesignateFolder), 0u) << "nothing stored";
}

TEST_F(OptionsSheetTest, OutputFolderRules) {
  const fs::path folder = fs::temp_directory_path() / ("options_rules_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "file") << "x";
  // Usable means an existing folder given by an absolute path, with or without a trailing slash.
  // The root is refused although it exists, and so is a path that names a plain file.
  const struct {
    std::string path;
    bool usable;
  } cases[] = {
      {"/", false},
      {folder.string(), true},
      {folder.string() + "/", true},
      {"relative", false},
      {"", false},
      {(folder / "missing").string(), false},
      {(folder / "file").string(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUsableOutputFolder(c.path), c.usable) << c.path;
  const std::string documents = GetDefaultOutputFolder();
  EXPECT_EQ(documents, ShellFolderPath(ShellFolder::kPersonal).string());
  EXPECT_NE(documents.back(), '/');
  fs::remove_all(folder);
}

TEST_F(OptionsSheetTest, TheSheetReopensOnItsLastPageUnlessThePageCountChanged) {
  // Closed with Cancel, which must remember the page just as OK does.
  RunSheet([](OptionsSheet& sheet) { sheet.SetActivePage(kErrors); }, false);
  RunSheet([](OptionsSheet&) {}, false);
  EXPECT_EQ(shown_page_, kErrors);
  PrefFile pages(kCompanyName, "Vantrel", "PropertyPage");
  DWORD total = 0;
  ASSERT_TRUE(pages.ReadDWORD("Vantrel_TotalPages", total));
  EXPECT_EQ(total, 3u);
  // The counts lie on both sides of the real 3. Index 1 would be valid with either, so only the
  // differing count can send the sheet to page 0.
  for (DWORD count : {2u, 4u}) {
    ASSERT_EQ(pages.SetDWORD("Vantrel_TotalPages", count), ERROR_SUCCESS);
    ASSERT_EQ(pages.SetDWORD("Vantrel_ActivePageIndex", 1), ERROR_SUCCESS);
    RunSheet([](OptionsSheet&) {}, false);
    EXPECT_EQ(shown_page_, 0) << count;
  }
  // The Cancel just before wrote the total back to 3, so here only the index is wrong.
  ASSERT_EQ(pages.SetDWORD("Vantrel_ActivePageIndex", 7), ERROR_SUCCESS);
  RunSheet([](OptionsSheet&) {}, false);
  EXPECT_EQ(shown_page_, 0) << "an index past the pages";
}

TEST_F(OptionsSheetTest, TheSheetSitsBelowItsOwnerWithoutApply) {
  RunSheet(
      [this](OptionsSheet& sheet) {
        // Frames are compared, so title bars count on both windows.
        EXPECT_GE(sheet.frameGeometry().top(), owner_.frameGeometry().top() + 25);
        for (auto* button : sheet.findChildren<QPushButton*>())
          EXPECT_NE(button->text(), "Apply") << "no Apply button";
      },
      false);
}

// Every caption, label and button of every page has its text in each UI
// language. With PELLAM_SCREENSHOT_DIR set, each page is also saved there as
// "<language>-<page>.png" for a person to look at.
TEST_F(OptionsSheetTest, EveryPageHasItsTextsInTheThreeLanguages) {
  // Null when the variable is not set; then nothing is saved.
  const char* grabs = std::getenv("PELLAM_SCREENSHOT_DIR");
  for (int language : {0, 1, 2}) {
    // Every language gets a newly built sheet, so the test doesn't ask an open sheet to change its
    // texts.
    framework::GetUiLanguageSetting().SetIndex(language);
    RunSheet(
        [&](OptionsSheet& sheet) {
          EXPECT_FALSE(sheet.windowTitle().isEmpty()) << language;
          for (int index : {kGeneral, kHtml, kErrors}) {
            sheet.SetActivePage(index);
            EXPECT_FALSE(sheet.page(index)->caption().isEmpty()) << language << " " << index;
            for (auto* button : sheet.page(index)->findChildren<QAbstractButton*>())
              EXPECT_FALSE(button->text().isEmpty()) << language << " " << index;
            for (auto* label : sheet.page(index)->findChildren<QLabel*>())
              EXPECT_FALSE(label->text().isEmpty()) << language << " " << index;
            if (grabs)
              sheet.grab().save(QStringLiteral("%1/%2-%3.png").arg(grabs).arg(language).arg(index));
          }
        },
        false);
  }
  // The setting outlives the sheets, so the first language is put back for later tests.
  framework::GetUiLanguageSetting().SetIndex(0);
}

// Reads the registry through a new object, so it shows what was stored and not what the page
// displays.
std::vector<std::string> StoredHtml() {
  return HtmlPrefsFile().ReadExtensionLists(false).html;
}

TEST_F(OptionsSheetTest, TheExtensionListAddsDeletesRefusesDuplicatesAndCommitsEveryEdit) {
  ASSERT_EQ(HtmlPrefsFile().WriteExtensionLists({{"html", "htm", "asp"}, {"sgm"}}), ERROR_SUCCESS);
  RunSheet(
      [](OptionsSheet& sheet) {
        auto& page = PageOf<HtmlFilesPage>(sheet, kHtml);
        // The page sorts: stored as html, htm, asp, shown as asp, htm, html.
        EXPECT_EQ(page.Extensions(), (std::vector<std::string>{"asp", "htm", "html"}));
        EXPECT_EQ(page.list()->item(0)->text(), ".asp    (html)");
        EXPECT_FALSE(page.remove()->isEnabled());
        // Right after opening: an edit is committed when another line is selected.
        page.list()->setCurrentRow(0);
        EXPECT_EQ(page.edit()->text(), "asp");
        page.edit()->setText("php");
        // Selecting row 1 (htm) first commits "php" over "asp". Sorting then moves php to the end
        // and htm up to row 0, so the selection has to follow the line and not the row number.
        page.list()->setCurrentRow(1);
        EXPECT_EQ(page.Extensions(), (std::vector<std::string>{"htm", "html", "php"}));
        EXPECT_EQ(page.edit()->text(), "htm") << "the line moved to stays selected";
        // Add twice gives one placeholder; a duplicate typed over it is dropped.
        page.add()->click();
        page.add()->click();
        // The placeholder comes first because "?" sorts before the letters.
        EXPECT_EQ(page.Extensions(), (std::vector<std::string>{"???", "htm", "html", "php"}));
        page.edit()->setText("html");
        // Return commits the edit without selecting another line.
        QTest::keyClick(page.edit(), Qt::Key_Return);
        EXPECT_EQ(page.Extensions(), (std::vector<std::string>{"htm", "html", "php"}));
        // A dot or an empty text keeps the line.
        for (const char* bad : {"x.y", ""}) {
          // Row 0 is htm; a refused text leaves it as it was, unlike a duplicate, which removes
          // the placeholder.
          page.list()->setCurrentRow(0);
          page.edit()->setText(bad);
          QTest::keyClick(page.edit(), Qt::Key_Return);
          EXPECT_EQ(page.Extensions(), (std::vector<std::string>{"htm", "html", "php"})) << bad;
        }
        page.list()->setCurrentRow(2);
        page.remove()->click();
        EXPECT_EQ(page.Extensions(), (std::vector<std::string>{"htm", "html"}));
        // A placeholder left unedited is never stored.
        page.add()->click();
        page.edit()->clear();
      },
      true);
  EXPECT_EQ(StoredHtml(), (std::vector<std::string>{"htm", "html"}));
  // Storing the page writes both lists together, so the SGML one must be carried along.
  EXPECT_EQ(HtmlPrefsFile().ReadExtensionLists(false).sgml, std::vector<std::string>{"sgm"})
      << "the SGML list is kept";
}

TEST_F(OptionsSheetTest, FactoryDefaultsAskOnlyWhenTheListDiffers) {
  const auto factory = HtmlPrefsFile::GetFactoryExtensionLists().html;
  // On a fresh profile the list already equals the factory list, so the click has nothing to ask.
  RunSheet([](OptionsSheet& sheet) { PageOf<HtmlFilesPage>(sheet, kHtml).factory()->click(); },
           false);
  EXPECT_TRUE(messages_.empty()) << "the factory list is in place";

  ASSERT_EQ(HtmlPrefsFile().WriteExtensionLists({{"xhtml"}, {}}), ERROR_SUCCESS);
  RunSheet([](OptionsSheet& sheet) { PageOf<HtmlFilesPage>(sheet, kHtml).factory()->click(); },
           false, QMessageBox::No);
  // Exactly one question so far, from this run: the run before it asked none.
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(StoredHtml(), std::vector<std::string>{"xhtml"});
  RunSheet([](OptionsSheet& sheet) { PageOf<HtmlFilesPage>(sheet, kHtml).factory()->click(); },
           false, QMessageBox::Yes);
  // The sheet was cancelled after the Yes, so the list must have been written by the click itself.
  EXPECT_EQ(StoredHtml(), factory) << "stored at once, even with Cancel";
}

// Makes the user hive refuse any write of the DWORD `value` while it lives.
class RefusedDword {
 public:
  // Opens a second connection to the hive's database file and adds triggers there, so the
  // program's own writes fail inside SQLite without any change to the program.
  explicit RefusedDword(DWORD value) {
    EXPECT_EQ(sqlite3_open((SuiteRegistryFolder() / "user.db").c_str(), &db_), SQLITE_OK);
    // The data is matched as four little-endian bytes: 2 becomes x'02000000'. `value` must be a
    // single decimal digit, as 10 would give an odd number of hex digits.
    const std::string blob = "x'0" + std::to_string(value) + "000000'";
    // A value may be new or already there, so both kinds of write need a trigger.
    for (const char* when : {"INSERT", "UPDATE"}) {
      // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so
      // dropping the earlier writes is up to the code that stores the sheet.
      const std::string sql = std::string("CREATE TRIGGER refuse_") + when + " BEFORE " + when +
                              " ON vals WHEN NEW.type = 4 AND NEW.data = " + blob +
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
      EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
          << sqlite3_errmsg(db_);
    }
  }
  // Triggers are part of the database file and outlive the connection; left behind, they would
  // refuse writes of later tests and programs.
  ~RefusedDword() {
    sqlite3_exec(db_, "DROP TRIGGER refuse_INSERT; DROP TRIGGER refuse_UPDATE;", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(OptionsSheetTest, ARefusedWriteSaysSoKeepsTheSheetOpenAndStoresNothing) {
  ASSERT_EQ(HtmlPrefsFile().WriteExtensionLists({{"htm"}, {}}), ERROR_SUCCESS);
  // This cancelled run loads all pages and so stores the defaults before the trigger exists. The
  // next run then starts from known values.
  RunSheet(
      [](OptionsSheet& sheet) {
        PageOf<HtmlFilesPage>(sheet, kHtml);
        PageOf<ErrorHandlingPage>(sheet, kErrors);
        PageOf<GeneralOptionsPage>(sheet, kGeneral);
      },
      false);
  {
    // The inner block drops the triggers before the results are checked.
    RefusedDword refuse(2);
    RunSheet(
        [](OptionsSheet& sheet) {
          auto& html = PageOf<HtmlFilesPage>(sheet, kHtml);
          html.add()->click();
          html.edit()->setText("xht");
          auto& errors = PageOf<ErrorHandlingPage>(sheet, kErrors);
          errors.write_partial()->setChecked(false);
          // General comes last on purpose: the sheet remembers its page as a DWORD, and ending on
          // the Errors page would write index 2 and hit the trigger too. With index 0, only the
          // format is refused.
          auto& general = PageOf<GeneralOptionsPage>(sheet, kGeneral);
          general.start_at_once()->setChecked(true);
          general.format()->button(2)->setChecked(true);  // the refused write
        },
        true);
  }
  EXPECT_TRUE(still_open_);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("could not be stored"), std::string::npos) << messages_[0];
  // The edits to the other values were acceptable by themselves, yet each still has its old state:
  // one refused write takes back the whole OK, the extension list included.
  EXPECT_EQ(Dword(vantrel_pref::kStartTranslationInList), 0u);
  EXPECT_EQ(Dword(vantrel_pref::kCreatePartialOutputOnErrors), 1u);
  EXPECT_FALSE(Dword(vantrel_pref::kOutputFileFormat));
  EXPECT_FALSE(String(vantrel_pref::kSaveTranslationFolder));
  EXPECT_EQ(StoredHtml(), std::vector<std::string>{"htm"});
}

}  // namespace
}  // namespace pellam::batch
