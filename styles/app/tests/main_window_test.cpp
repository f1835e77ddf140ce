// The main window on the offscreen platform against the stand-in locator,
// filter and English-Japanese engine servers: the styles of each pair in
// its list, the summary of the selected style, requests of other programs
// (identifiers compared as the registry compares them), a style saved by
// another process, user-data files created in the pair's folder, and the
// style list's columns and sort order kept in the program's settings.
// PELLAM_SCREENSHOT_DIR=<folder> saves the window on each pair in English
// and Japanese.
#include "styles/app/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "common/paths/user_data_paths.h"
#include "common/prefs/product_key.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/engine_chooser_status_bar.h"
#include "styles/app/style_list.h"
#include "styles/app/style_manager_app.h"
#include "styles/app/style_manager_pref_file.h"
#include "styles/app/style_manager_view.h"
#include "styles/app/tests/style_fixture.h"

namespace pellam::styles {
namespace {

using testing::kEJ;
using testing::kJE;
using testing::kWaitMs;
using testing::LoopUntil;
using testing::NameStyles;

// Reads column 0 without touching the selection, so a test can call it between selection checks;
// RowIds below moves the selection.
QStringList RowTexts(const QTreeWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
  return rows;
}

// The identifiers of the list's rows, top to bottom (each row selected in turn).
std::vector<std::string> RowIds(StyleList* list) {
  std::vector<std::string> ids;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    // The list gives a style's identifier through its selection, so reading the rows leaves the
    // last one selected. Read the identifiers after checks that depend on the current style.
    list->setCurrentItem(list->topLevelItem(i));
    const PreferencesData* style = list->SelectedStyle();
    // The default style's identifier is the empty string, so a row without a style needs a text of
    // its own to be told from it.
    ids.push_back(style ? style->id() : "<none>");
  }
  return ids;
}

// An empty result stands for the default style, which is why tests compare with "" to say that the
// default is selected.
std::string SelectedId(const MainWindow& window) {
  return window.view()->SelectedStyle();
}

using MainWindowTest = testing::WindowFixture;

// Checks the list and the summary for one pair, then switches the same window to the other pair.
// The expectations follow each call directly, so the list and summary must be up to date when
// SelectStyle and SetCurrentLanguagePair return.
TEST_F(MainWindowTest, ListsEachPairsStylesAndSummarisesTheSelectedOne) {
  MainWindow& window = Open(kEJ);
  StyleList* list = window.view()->style_list();
  // The default style has no identifier and shows as 一般 even with English texts; the other two
  // rows show display names, not their identifiers "Work" and "Ａｂ".
  EXPECT_EQ(RowTexts(list), (QStringList{"一般", "Work style", "Full-width"}))
      << "rows in identifier order, the default style first";
  EXPECT_EQ(list->headerItem()->text(0), "Name");
  EXPECT_EQ(SelectedId(window), "") << "the first row is selected";
  EXPECT_EQ(window.view()->legs(), std::vector<std::string>{kEJ});
  EXPECT_TRUE(window.view()->tabs()->isHidden()) << "a direct pair has no tabs";
  QListWidget* summary = window.view()->summary();
  // Stops the test on a short summary, because item() returns null for a row that does not exist
  // and the lines below dereference it.
  ASSERT_GT(summary->count(), 5);
  EXPECT_EQ(summary->item(0)->text(), "翻訳オプション");
  EXPECT_EQ(summary->item(1)->text(), "　Formality　：　Polite (desu)");

  ASSERT_TRUE(list->SelectStyle("Work"));
  EXPECT_EQ(summary->item(1)->text(), "　Formality　：　Informal (da)")
      << "the summary follows the selection";
  Screenshot("style_manager_ej_english");

  // The pair changes inside the open window, so the rows, the style set and the summary of the
  // first pair must all be replaced. The summary pointer taken earlier stays in use.
  window.SetCurrentLanguagePair(kJE);
  EXPECT_EQ(RowTexts(list), (QStringList{"一般", "Plain style"}));
  EXPECT_EQ(window.styles().count(), 2u);
  EXPECT_EQ(summary->item(1)->text(), "　箇条書き文の表現　：　平叙文");
  Screenshot("style_manager_je_english");
}

TEST_F(MainWindowTest, JapaneseTextsForTheJapaneseUserInterface) {
  // Set before the window is opened, so that its title, headers and summary are built with the
  // Japanese texts (index 1).
  framework::GetUiLanguageSetting().SetIndex(1);
  MainWindow& window = Open(kEJ, "Work");
  EXPECT_EQ(window.windowTitle(), "翻訳スタイルマネージャ");
  EXPECT_EQ(window.view()->style_list()->headerItem()->text(0), "翻訳スタイル");
  // The style asked for at opening may be selected only after Open returns, so the test runs the
  // event loop until it is, before it reads the summary.
  ASSERT_TRUE(QTest::qWaitFor([&] { return SelectedId(window) == "Work"; }, kWaitMs));
  EXPECT_EQ(window.view()->summary()->item(1)->text(), "　文体　：　～だ調");
  Screenshot("style_manager_ej_japanese");
  window.SetCurrentLanguagePair(kJE);
  Screenshot("style_manager_je_japanese");
}

TEST_F(MainWindowTest, TheListKeepsItsColumnsInTheProgramsSettings) {
  // Work alone gets an author. Sorted by author, the two styles with an empty text come first and
  // Work must end in row 2.
  SaveStyle(kEJ, "Work",
            [](PreferencesAccessor& a) { a.SetPreferenceA("PreferencesAuthor", "Al"); });
  {
    // This settings object lives in its own block and is gone before the window opens; a new one
    // reads the values back at the end.
    StyleManagerPrefFile settings;
    const struct {
      const char* key;
      DWORD visible;
      DWORD width;
    } columns[] = {{"OptionName", 1, 120},
                   {"PreferencesComments", 0, 77},
                   {"PreferencesAuthor", 1, 0x50050}};  // only the low 16 bits count
    // The count says how many numbered ColumnName_, ColumnVisible_ and ColumnWidth_ entries belong
    // to the list; they run from 0, here 0 to 2.
    ASSERT_EQ(settings.SetDWORD("ColumnInfoCount", 3), ERROR_SUCCESS);
    for (int n = 0; n < 3; ++n) {
      const std::string i = std::to_string(n);
      ASSERT_EQ(settings.SetString("ColumnName_" + i, columns[n].key), ERROR_SUCCESS);
      ASSERT_EQ(settings.SetDWORD("ColumnVisible_" + i, columns[n].visible), ERROR_SUCCESS);
      ASSERT_EQ(settings.SetDWORD("ColumnWidth_" + i, columns[n].width), ERROR_SUCCESS);
    }
    ASSERT_EQ(settings.SetString("Sort", "PreferencesAuthor"), ERROR_SUCCESS);
  }
  MainWindow& window = Open(kEJ);
  StyleList* list = window.view()->style_list();
  // Three columns are stored and one is hidden, so stored entry 2, the author, becomes list column
  // 1 in the checks below.
  ASSERT_EQ(list->columnCount(), 2) << "the hidden column is left out";
  EXPECT_EQ(list->headerItem()->text(1), "");
  // The stored 0x50050 keeps its low 16 bits: 0x50050 & 0xFFFF = 0x50, a width of 80.
  EXPECT_EQ(list->columnWidth(1), 0x50);
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "") << "styles without an author first";
  EXPECT_EQ(list->topLevelItem(2)->text(1), "Al");
  // A width other than the loaded 80 shows that the value written at the end comes from the live
  // column.
  list->setColumnWidth(1, 90);

  // The settings are read back after the window is destroyed; by then the width of 90 must have
  // been stored.
  window_.reset();
  StyleManagerPrefFile settings;
  DWORD count = 0;
  ASSERT_TRUE(settings.ReadDWORD("ColumnInfoCount", count));
  EXPECT_EQ(count, 3u);
  const struct {
    const char* key;
    DWORD visible;
    DWORD width;
  } written[] = {{"PreferencesComments", 0, 77}, {"PreferencesAuthor", 1, 90}};
  // Starts at entry 1, as the name column's width is not checked; written[] therefore holds entry
  // n at index n - 1. The hidden column must keep its place between the two shown ones.
  for (int n = 1; n < 3; ++n) {
    const std::string i = std::to_string(n);
    std::string key;
    // The start values 9 and 0 match no expected visibility or width, so a read that leaves a
    // variable untouched cannot pass.
    DWORD visible = 9, width = 0;
    ASSERT_TRUE(settings.GetString("ColumnName_" + i, key));
    ASSERT_TRUE(settings.ReadDWORD("ColumnVisible_" + i, visible));
    ASSERT_TRUE(settings.ReadDWORD("ColumnWidth_" + i, width));
    EXPECT_EQ(key, written[n - 1].key);
    EXPECT_EQ(visible, written[n - 1].visible) << key;
    EXPECT_EQ(width, written[n - 1].width) << key
                                           << ": a hidden column keeps its width, a shown "
                                              "one is written as it is now";
  }
  std::string sort;
  ASSERT_TRUE(settings.GetString("Sort", sort));
  EXPECT_EQ(sort, "PreferencesAuthor");
}

TEST_F(MainWindowTest, WithoutStoredSettingsTheListHasOneNameColumn) {
  MainWindow& window = Open(kEJ);
  EXPECT_EQ(window.view()->style_list()->columnCount(), 1);
  window_.reset();
  StyleManagerPrefFile settings;
  DWORD count = 0, visible = 0;
  // Starts as "unset" so that the empty text expected at the end must come from a stored Sort
  // value.
  std::string key, sort = "unset";
  ASSERT_TRUE(settings.ReadDWORD("ColumnInfoCount", count));
  EXPECT_EQ(count, 1u);
  ASSERT_TRUE(settings.GetString("ColumnName_0", key));
  EXPECT_EQ(key, "OptionName");
  ASSERT_TRUE(settings.ReadDWORD("ColumnVisible_0", visible));
  EXPECT_EQ(visible, 1u);
  ASSERT_TRUE(settings.GetString("Sort", sort));
  EXPECT_EQ(sort, "");
}

TEST_F(MainWindowTest, TheListSortsByTheStoredSortKey) {
  // Times as the style store writes them ("<high>:<low>" of the file time):
  // noon of Wed 2020-01-01, Thu 2020-01-02 and Mon 2020-01-06, whose texts
  // (weekday first) sort otherwise than the times.
  constexpr char kWed[] = "30785690:-29761536";
  // The low half is written as a signed 32-bit number. Wednesday's -29761536 stands for
  // 4265205760. From there to Thursday the high half grows by 202, worth 867583393792, and the low
  // half falls by 3583393792, which leaves 864000000000: one day in units of 100 ns.
  constexpr char kThu[] = "30785892:681811968";
  constexpr char kMon[] = "30786696:-766861312";
  // The three fields put the styles in three different orders. By creation time Work (Wed) comes
  // before Ａｂ (Thu) and the default (Mon 6th); sorted by weekday text, the default would come
  // first.
  const struct {
    const char* id;
    const char* created;
    const char* saved;
    const char* author;
  } styles[] = {{"", kMon, kThu, "Bo"}, {"Work", kWed, kMon, "Al"}, {"Ａｂ", kThu, kWed, "Cy"}};
  for (const auto& s : styles) {
    SaveStyle(kEJ, s.id, [&](PreferencesAccessor& a) {
      a.SetPreferenceA("PreferencesCreateDTM", s.created);
      a.SetPreferenceA("PreferencesLastSaveDTM", s.saved);
      a.SetPreferenceA("PreferencesAuthor", s.author);
    });
  }
  // OptionName gives the identifier order, not the order of the shown texts: "Work style" stays
  // ahead of "Full-width", the name of Ａｂ. An empty and an unknown key end in the same order.
  const struct {
    const char* sort;
    std::vector<std::string> ids;
  } cases[] = {
      {"PreferencesCreateDTM", {"Work", "Ａｂ", ""}},
      {"PreferencesLastSaveDTM", {"Ａｂ", "", "Work"}},
      {"PreferencesAuthor", {"Work", "", "Ａｂ"}},
      {"OptionName", {"", "Work", "Ａｂ"}},
      {"", {"", "Work", "Ａｂ"}},
      {"NoSuchField", {"", "Work", "Ａｂ"}},  // equal texts keep the identifier order
  };
  for (const auto& c : cases) {
    // The key is written before the window opens.
    ASSERT_EQ(StyleManagerPrefFile().SetString("Sort", c.sort), ERROR_SUCCESS);
    MainWindow& window = Open(kEJ);
    EXPECT_EQ(RowIds(window.view()->style_list()), c.ids) << c.sort;

    // A closing window stores its sort key, so it must be gone before the next case writes another
    // one; otherwise it could put the old key back.
    window_.reset();
  }
}

// Each request names a pair and an identifier in some letter case, full-width letters included,
// and must end on the style's own spelling: "ａｂ" and "ＡＢ" both select "Ａｂ". The JE case also has
// to switch the pair.
TEST_F(MainWindowTest, RequestsSelectTheStyleTheRegistryTakesTheNameFor) {
  MainWindow& window = Open(kEJ);
  const struct {
    const char* pair;
    const char* asked;
    const char* selected;
  } cases[] = {
      {kEJ, "Work", "Work"}, {kEJ, "work", "Work"},   {kEJ, "WORK", "Work"}, {kEJ, "ａｂ", "Ａｂ"},
      {kEJ, "", ""},         {kJE, "PLAIN", "Plain"}, {kEJ, "ＡＢ", "Ａｂ"},
  };
  for (const auto& c : cases) {
    // The request is posted and handled later from the event loop, so the pair and the style are
    // waited for together.
    window.PostAppletCommand(0, c.pair, c.asked);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return window.GetCurrentLanguagePair() == c.pair && SelectedId(window) == c.selected;
        },
        kWaitMs))
        << c.asked << " selected " << SelectedId(window);
  }
  // A pair the manager does not offer changes neither pair nor style.
  window.PostAppletCommand(0, "Korean to Spanish", "Plain");
  // A request that changes nothing gives no state to wait for. Two rounds of events let the posted
  // request run, and then whatever it posts in turn.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.GetCurrentLanguagePair(), kEJ);
  // The last case of the table left Ａｂ selected, so the order of the cases matters to this check
  // and the one below.
  EXPECT_EQ(SelectedId(window), "Ａｂ");
  // An identifier no style has keeps the selection.
  window.view()->SelectStyle(0, "Missing");
  QCoreApplication::processEvents();
  EXPECT_EQ(SelectedId(window), "Ａｂ");
}

TEST_F(MainWindowTest, AStyleSavedByAnotherProcessShowsUp) {
  MainWindow& window = Open(kEJ, "Work");
  ASSERT_TRUE(QTest::qWaitFor([&] { return SelectedId(window) == "Work"; }, kWaitMs));
  // The record of "Work" written as "Other" by the registry tool.
  std::string title;
  // Fetches the engine's title, which is also the name of the registry key that holds the pair's
  // style records.
  Engine(kEJ, &title);
  const std::u16string engine_key =
      std::u16string(kTranslationEnginePrefsKey) + u"\\" + ToUtf16(title);
  auto key = RegKey::Open(HKEY_CURRENT_USER, engine_key, KEY_READ);
  ASSERT_TRUE(key);
  const auto record = key->ReadBinary(u"Work");
  ASSERT_TRUE(record);
  std::string hex;
  for (BYTE b : *record) {
    // Two digits and the terminating zero; %02X keeps the leading zero, so byte 0x0A becomes "0A"
    // and the digits stay in pairs.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", b);
    hex += digits;
  }
  // A separate process makes the change, so the window can learn of it only through its registry
  // watch. The key path is quoted to reach the tool as one argument.
  testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/pellam-reg add \"HKCU\\" +
                      ToUtf8(engine_key) + "\" -v Other -t REG_BINARY -d " + hex + " >/dev/null");
  EXPECT_TRUE(LoopUntil([&] { return window.styles().Find("Other") != nullptr; }));
  // The three styles of the pair and the new "Other".
  EXPECT_EQ(window.view()->style_list()->topLevelItemCount(), 4);
  EXPECT_TRUE(LoopUntil([&] { return SelectedId(window) == "Work"; }))
      << "the same style is selected again after the reload";
}

TEST_F(MainWindowTest, UserDataFilesOfTheCurrentPairRefreshTheSummary) {
  MainWindow& window = Open(kEJ);
  ASSERT_FALSE(window.user_data_folder().empty());
  // The extensions are held in upper case, while the files created below end in lower case; the
  // watch must match them regardless of case.
  EXPECT_EQ(window.watched_extensions(),
            (std::vector<std::u16string>{u".TD", u".ZDUEJ", u".ZDMEJ"}));
  const std::filesystem::path folder = window.user_data_folder() / "USER";
  // The counter is read before the file is created, so a rebuild that comes at once is still
  // counted. The wait asks for more builds, not exactly one.
  int builds = window.view()->summary_builds();
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // wait begins.
  std::ofstream(folder / "New.zduej") << "x";
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.view()->summary_builds() > builds; }, kWaitMs));

  // After a pair switch the watch follows the new pair's files.
  window.SetCurrentLanguagePair(kJE);
  EXPECT_EQ(window.watched_extensions(), (std::vector<std::u16string>{u".JAT", u".JAU", u".TMP"}));
  // Read afresh after the switch, so that a rebuild caused by the new pair is not taken for one
  // caused by the new file.
  builds = window.view()->summary_builds();
  std::ofstream(folder / "New.jau") << "x";
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.view()->summary_builds() > builds; }, kWaitMs));
}

TEST_F(MainWindowTest, TheShownWindowHoldsItsApplet) {
  MainWindow& window = Open(kEJ);
  // Release returns the count that is left, so an AddRef and Release pair reads the reference
  // count without changing it.
  applet_->AddRef();
  const ULONG shown = applet_->Release();
  window.hide();
  applet_->AddRef();
  EXPECT_EQ(applet_->Release(), shown - 1) << "hidden, the window lets the applet go";
  window.show();
  applet_->AddRef();
  // Showing the window again must take exactly one reference back, so hiding and showing stay in
  // balance.
  EXPECT_EQ(applet_->Release(), shown);
}

}  // namespace
}  // namespace pellam::styles
