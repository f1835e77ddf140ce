// The chooser status bar on the engine suite owner, against the stand-in
// locator and filter servers and the JCt engine server: the pair button
// shows the filter's pair, and a style chosen from the style button's menu
// is the owner's, kept in its preference file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "common/prefs/pref_file.h"
#include "common/prefs/translation_engine_prefs_file.h"
#include "common/style/preferences_accessor.h"
#include "framework/app/shared_applets.h"
#include "framework/choosers/translation_engine_suite_owner.h"
#include "framework/engines/engine_config.h"
#include "framework/ui/chooser_pictures.h"
#include "framework/ui/engine_chooser_button.h"
#include "framework/ui/engine_chooser_status_bar.h"
#include "framework/ui/option_chooser_button_support_engine_options.h"
#include "framework/ui/tests/chooser_test_owner.h"
#include "interfaces/applet.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/storage.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

// Runs the engine suite owner against separate server programs: the fixture sets up COM and
// registers the servers, and the tests look up the engine of kJctPair, store styles for it and let
// the chooser widgets change them. Owner overrides the hooks through which the suite owner asks
// for edits, files and notices, and records what reached it. Opening a menu blocks the caller
// until the menu closes, so DriveNextPopup has to be called first.
constexpr char kJctPair[] = "Japanese to ChineseT";
// A text preference of the engine's default style.
constexpr std::u16string_view kMark = u"UseLearningFolder";
// The position in this array is the pane's index: a plain pane comes first, then the pair pane at
// 1 and the style pane at 2.
constexpr int kIndicators[] = {0, EngineChooserStatusBar::kPairIndicator,
                               EngineChooserStatusBar::kStyleIndicator};

// std::system waits for the command, so a registration is finished before the next step. The
// ASSERT leaves just this helper: a failing program marks the test failed, but the caller goes on.
void RunProgram(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The owner and the test open the same file through separate objects, so the test reads back what
// was really stored.
std::unique_ptr<PrefFile> OwnersFile() {
  return std::make_unique<PrefFile>("Halvorn_Corp", "PellamChooserOwner", "Prefs");
}

class Owner : public TranslationEngineSuiteOwner {
 public:
  // Marks the preferences and answers `confirm`.
  bool EditStylePreferences(std::string_view style, const EngineSpecification&,
                            IDispatch* prefs) override {
    edited.emplace_back(style);
    // The mark is set whatever the answer will be, so the returned value alone decides whether the
    // change is kept.
    PreferencesAccessor(prefs).SetPreference(kMark, u"edited");
    return confirm;
  }
  std::unique_ptr<RegistryInterface> CreatePrefFile() override { return OwnersFile(); }
  void CheckPreferences(IDispatch*) override {}
  void OnStyleChanged(std::string_view style, const EngineSpecification&) override {
    styles.emplace_back(style);
  }
  void ShowAlert(const AlertRequest&) override { ++alerts; }

  std::vector<std::string> styles;
  std::vector<std::string> edited;
  bool confirm = false;
  int alerts = 0;
};

// Runs `act` on the next pop-up menu, then closes it.
void DriveNextPopup(std::function<void(QMenu*)> act, int tries = 6000) {
  // The timer fires inside the event loop of the open menu. With 6000 retries of 10 ms each it
  // waits for about a minute before it reports a failure.
  QTimer::singleShot(10, [act = std::move(act), tries] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      act(menu);
      // Triggering an action from code does not close the menu, and the call that opened it would
      // not return without this.
      if (menu->isVisible()) menu->close();
    } else if (tries > 0) {
      DriveNextPopup(act, tries - 1);
    } else {
      ADD_FAILURE() << "no menu came up";
    }
  });
}

class ChooserOwnerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No event loop pumps an apartment of this thread: calls from the
    // servers are served on the runtime's own threads.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    RegisterAppletIdl();
    RegisterStorageIdl();  // style records cross to the engine as streams
    const std::string bin = std::string(PELLAM_BIN_DIR);
    RunProgram(bin + "/P21TranslationEngineLocator -RegServer");
    RunProgram(bin + "/P21FilterLanguages -RegServer");
    RunProgram(bin + "/P21JCtTranslationEngine -RegServer");
  }
  // Balances CoInitializeEx; the COM pointers of the tests are locals and are released by then.
  static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_F(ChooserOwnerTest, AStyleChosenFromTheStatusBarIsTheOwnersAndIsStored) {
  Owner owner;
  // A second style of the pair's engine, made from its default preferences.
  const EngineSpecification engine_info = FindEngineForLanguagePair(kJctPair);
  ASSERT_FALSE(engine_info.empty());
  ComPtr<ITranslationEngine3> engine;
  ASSERT_EQ(engine_info.GetRemoteTranslationEngine().As(&engine), S_OK);
  ComPtr<IDispatch> prefs;
  ASSERT_EQ(engine->GetDefaultPreferences(prefs.GetAddressOf()), S_OK);
  owner.SaveNewStyle("Work", engine_info, prefs.Get());
  // The engine's Name key maps a style to the text shown for it. The menu lists 仕事 while the owner
  // and the file must hold "Work", so the test notices if the shown text is stored in place of the
  // style.
  RegKey names =
      *RegKey::Create(HKEY_CURRENT_USER, std::u16string(kTranslationEnginePrefsKey) + u"\\" +
                                             engine_info.GetFullName() + u"\\Name");
  ASSERT_EQ(names.WriteString(u"Work", u"仕事"), ERROR_SUCCESS);

  // Declared after the owner, so the window and its buttons are destroyed while the owner they
  // refer to still exists.
  QMainWindow window;
  window.resize(320, 100);
  auto* bar = new EngineChooserStatusBar(&window);
  window.setStatusBar(bar);
  bar->Create(&owner, kIndicators);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The filter's one pair is current, shown by its flag.
  EXPECT_EQ(bar->pair_button()->current_pair(), kJctPair);
  EXPECT_EQ(bar->pair_button()->grab().toImage().pixelColor(4, 4),
            LoadChooserPicture("LanguagePickerBM_JapaneseChineseT").toImage().pixelColor(4, 4));
  EXPECT_EQ(bar->style_button()->current_style(), "");
  // The empty name stands for the default style and comes before the saved ones.
  EXPECT_EQ(bar->style_button()->styles(), (std::vector<std::string>{"", "Work"}));

  DriveNextPopup([&](QMenu* menu) {
    QAction* work = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == QString::fromUtf8("仕事")) work = action;
    }
    // A failure here leaves the lambda, not the test; DriveNextPopup still closes the menu, so the
    // test cannot hang.
    ASSERT_NE(work, nullptr);
    work->trigger();
  });
  bar->style_button()->ShowStyleMenu();

  EXPECT_EQ(owner.GetCurrentStyle(kJctPair), "Work");
  EXPECT_EQ(owner.styles, std::vector<std::string>{"Work"});
  EXPECT_EQ(bar->style_button()->current_style(), "Work");
  std::string stored;
  // The key is the prefix followed by the pair, here "CurrentOptionName: Japanese to ChineseT", so
  // each pair has its own entry.
  ASSERT_TRUE(OwnersFile()->GetString(std::string("CurrentOptionName: ") + kJctPair, stored));
  EXPECT_EQ(stored, "Work");
  EXPECT_EQ(owner.alerts, 0);
}

TEST_F(ChooserOwnerTest, EditingTheCurrentStyleStoresItOnlyWhenConfirmed) {
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    Owner owner;
    owner.confirm = confirm;
    const EngineSpecification engine_info = FindEngineForLanguagePair(kJctPair);
    // The new style starts as the default style's preferences, which do not yet hold the mark.
    owner.SaveNewStyle("Work", engine_info, owner.GetStylePreferences("", engine_info).Get());
    owner.SetCurrentStyle(kJctPair, "Work");
    OptionChooserButtonSupportEngineOptions button;
    button.SetOwner(&owner, false);
    ASSERT_EQ(button.current_style(), "Work");

    button.EditCurrentStyle();
    EXPECT_EQ(owner.edited, std::vector<std::string>{"Work"});
    const ComPtr<IDispatch> stored = owner.GetStylePreferences("Work", engine_info);
    // One comparison covers both rounds: the mark must be missing when the edit was refused and
    // present when it was confirmed.
    EXPECT_EQ(PreferencesAccessor(stored.Get()).GetPreference(kMark) == u"edited", confirm);
    owner.DeleteStyle("Work", engine_info);
  }
}

TEST_F(ChooserOwnerTest, APairWithoutAnInstalledEngineOffersNoStyles) {
  testing::ChooserTestOwner owner;
  owner.pair = "Korean to Japanese";
  OptionChooser chooser;
  EXPECT_NO_THROW(chooser.SetOwner(&owner, false));
  EXPECT_TRUE(chooser.styles().empty());
  EXPECT_EQ(chooser.current_style(), "");

  owner.pair = kJctPair;  // the installed pair lists its default style
  // Assigning the owner's field tells the chooser nothing; setting the owner again makes it read
  // the new pair and its styles.
  chooser.SetOwner(&owner, true);
  EXPECT_EQ(chooser.styles(), std::vector<std::string>{""});
}

TEST_F(ChooserOwnerTest, TheSharedOptionsEditorStartsOnceAndComesForwardAgain) {
  RunProgram(std::string(PELLAM_BIN_DIR) + "/P21CommonPreferencesEditor -RegServer");
  EXPECT_NO_THROW(StartSharedOptionsEditor());
  EXPECT_NO_THROW(StartSharedOptionsEditor());

  // Both starts reached the one editor, whose window stays open until it
  // is told to quit.
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"P21CommonPreferencesEditor.Application", &clsid), S_OK);
  LONG windows[2] = {0, 0};
  for (LONG& window : windows) {
    ComPtr<IPellamAppletInterface> editor;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPellamAppletInterface,
                               reinterpret_cast<void**>(editor.GetAddressOf())),
              S_OK);
    ASSERT_EQ(editor->GetHwnd(&window), S_OK);
  }
  // Two zero handles would also be equal, so the comparison below means something just because of
  // this check.
  EXPECT_NE(windows[0], 0);
  EXPECT_EQ(windows[0], windows[1]);
  ComPtr<IPellamAppletInterface> editor;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPellamAppletInterface,
                             reinterpret_cast<void**>(editor.GetAddressOf())),
            S_OK);
  LONG result = -1;
  EXPECT_EQ(editor->Quit(&result), S_OK);
}

}  // namespace
}  // namespace pellam::framework
