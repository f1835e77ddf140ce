// The main window on the offscreen platform against the stand-in locator,
// filter and English-Japanese engine servers: the styles of each pair in
// its list, the summary of the selected style, requests of other programs
// (identifiers compared as the registry compares them), a style saved by
// another process, and user-data files created in the pair's folder.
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
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/engine_chooser_status_bar.h"
#include "styles/app/style_list.h"
#include "styles/app/style_manager_app.h"
#include "styles/app/style_manager_view.h"
#include "styles/app/tests/style_fixture.h"

namespace pellam::styles {
namespace {

using testing::kEJ;
using testing::kJE;
constexpr int kWaitMs = 60000;  // only bounds a failing test

// Display names kept in the store's name table of the pair's engine.
void NameStyles(const char* pair,
                std::initializer_list<std::pair<const char16_t*, const char16_t*>> names) {
  const std::u16string key = std::u16string(kTranslationEnginePrefsKey) + u"\\" +
                             framework::FindEngineForLanguagePair(pair).GetFullName() + u"\\Name";
  auto name_key = RegKey::Create(HKEY_CURRENT_USER, key);
  ASSERT_TRUE(name_key);
  for (const auto& [id, name] : names) ASSERT_EQ(name_key->WriteString(id, name), ERROR_SUCCESS);
}

QStringList RowTexts(const QTreeWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
  return rows;
}

// Runs the event loop, blocking between events as the program's loop does
// (so that idle processing runs), until `done` holds; false after kWaitMs.
template <typename Done>
bool LoopUntil(Done&& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
  return done();
}

std::string SelectedId(const MainWindow& window) {
  return window.view()->SelectedStyle();
}

class MainWindowTest : public testing::StyleFixture {
 protected:
  void SetUp() override {
    DeleteAllStyles();
    SaveStyle(kEJ, "");
    SaveStyle(kEJ, "Work", [](PreferencesAccessor& s) { s.SetPreferenceA("Politeness", "Da"); });
    SaveStyle(kEJ, "Ａｂ");
    SaveStyle(kJE, "");
    SaveStyle(kJE, "Plain");
    NameStyles(kEJ, {{u"Work", u"Work style"}, {u"Ａｂ", u"Full-width"}});
    NameStyles(kJE, {{u"Plain", u"Plain style"}});
    framework::GetUiLanguageSetting().SetIndex(0);
    // The product's user-data folder, as an installation names it; the
    // engines keep the pairs' files below it, the window watches it.
    auto product = RegKey::Create(HKEY_LOCAL_MACHINE, kProductInfoKey);
    ASSERT_TRUE(product);
    ASSERT_EQ(product->WriteString(u"UserPathRoot", u"PellamData\\"), ERROR_SUCCESS);
    const auto folder = GetUserDataPath({});
    ASSERT_TRUE(folder);
    std::filesystem::create_directories(std::filesystem::path(*folder) / "USER");
  }
  void TearDown() override {
    window_.reset();
    applet_ = nullptr;
  }

  // A window on `pair`, shown, with the style selected.
  MainWindow& Open(const char* pair, const char* style = "") {
    applet_ = MakeComObject<StyleManagerApplet>();
    window_ = std::make_unique<MainWindow>(static_cast<IPellamAppletInterface2*>(applet_.Get()));
    window_->show();
    window_->PostAppletCommand(0, pair, style);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window_->GetCurrentLanguagePair() == pair; }, kWaitMs));
    QCoreApplication::processEvents();
    return *window_;
  }

  void Screenshot(const std::string& name) {
    const char* folder = std::getenv("PELLAM_SCREENSHOT_DIR");
    if (!folder) return;
    window_->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  ComPtr<StyleManagerApplet> applet_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, ListsEachPairsStylesAndSummarisesTheSelectedOne) {
  MainWindow& window = Open(kEJ);
  StyleList* list = window.view()->style_list();
  EXPECT_EQ(RowTexts(list), (QStringList{"一般", "Work style", "Full-width"}))
      << "rows in identifier order, the default style first";
  EXPECT_EQ(list->headerItem()->text(0), "Name");
  EXPECT_EQ(SelectedId(window), "") << "the first row is selected";
  EXPECT_EQ(window.view()->legs(), std::vector<std::string>{kEJ});
  EXPECT_TRUE(window.view()->tabs()->isHidden()) << "a direct pair has no tabs";
  QListWidget* summary = window.view()->summary();
  ASSERT_GT(summary->count(), 5);
  EXPECT_EQ(summary->item(0)->text(), "翻訳オプション");
  EXPECT_EQ(summary->item(1)->text(), "　Formality　：　Polite (desu)");

  ASSERT_TRUE(list->SelectStyle("Work"));
  EXPECT_EQ(summary->item(1)->text(), "　Formality　：　Informal (da)")
      << "the summary follows the selection";
  Screenshot("style_manager_ej_english");

  window.SetCurrentLanguagePair(kJE);
  EXPECT_EQ(RowTexts(list), (QStringList{"一般", "Plain style"}));
  EXPECT_EQ(window.styles().count(), 2u);
  EXPECT_EQ(summary->item(1)->text(), "　箇条書き文の表現　：　平叙文");
  Screenshot("style_manager_je_english");
}

TEST_F(MainWindowTest, JapaneseTextsForTheJapaneseUserInterface) {
  framework::GetUiLanguageSetting().SetIndex(1);
  MainWindow& window = Open(kEJ, "Work");
  EXPECT_EQ(window.windowTitle(), "翻訳スタイルマネージャ");
  EXPECT_EQ(window.view()->style_list()->headerItem()->text(0), "翻訳スタイル");
  ASSERT_TRUE(QTest::qWaitFor([&] { return SelectedId(window) == "Work"; }, kWaitMs));
  EXPECT_EQ(window.view()->summary()->item(1)->text(), "　文体　：　～だ調");
  Screenshot("style_manager_ej_japanese");
  window.SetCurrentLanguagePair(kJE);
  Screenshot("style_manager_je_japanese");
}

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
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.GetCurrentLanguagePair(), kEJ);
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
  Engine(kEJ, &title);
  const std::u16string engine_key =
      std::u16string(kTranslationEnginePrefsKey) + u"\\" + ToUtf16(title);
  auto key = RegKey::Open(HKEY_CURRENT_USER, engine_key, KEY_READ);
  ASSERT_TRUE(key);
  const auto record = key->ReadBinary(u"Work");
  ASSERT_TRUE(record);
  std::string hex;
  for (BYTE b : *record) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", b);
    hex += digits;
  }
  testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/pellam-reg add \"HKCU\\" +
                      ToUtf8(engine_key) + "\" -v Other -t REG_BINARY -d " + hex + " >/dev/null");
  EXPECT_TRUE(LoopUntil([&] { return window.styles().Find("Other") != nullptr; }));
  EXPECT_EQ(window.view()->style_list()->topLevelItemCount(), 4);
  EXPECT_TRUE(LoopUntil([&] { return SelectedId(window) == "Work"; }))
      << "the same style is selected again after the reload";
}

TEST_F(MainWindowTest, UserDataFilesOfTheCurrentPairRefreshTheSummary) {
  MainWindow& window = Open(kEJ);
  ASSERT_FALSE(window.user_data_folder().empty());
  EXPECT_EQ(window.watched_extensions(),
            (std::vector<std::u16string>{u".TD", u".ZDUEJ", u".ZDMEJ"}));
  const std::filesystem::path folder = window.user_data_folder() / "USER";
  int builds = window.view()->summary_builds();
  std::ofstream(folder / "New.zduej") << "x";
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.view()->summary_builds() > builds; }, kWaitMs));

  // After a pair switch the watch follows the new pair's files.
  window.SetCurrentLanguagePair(kJE);
  EXPECT_EQ(window.watched_extensions(), (std::vector<std::u16string>{u".JAT", u".JAU", u".TMP"}));
  builds = window.view()->summary_builds();
  std::ofstream(folder / "New.jau") << "x";
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.view()->summary_builds() > builds; }, kWaitMs));
}

TEST_F(MainWindowTest, TheShownWindowHoldsItsApplet) {
  MainWindow& window = Open(kEJ);
  applet_->AddRef();
  const ULONG shown = applet_->Release();
  window.hide();
  applet_->AddRef();
  EXPECT_EQ(applet_->Release(), shown - 1) << "hidden, the window lets the applet go";
  window.show();
  applet_->AddRef();
  EXPECT_EQ(applet_->Release(), shown);
}

}  // namespace
}  // namespace pellam::styles
