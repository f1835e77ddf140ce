// What the style manager's tests share: the stand-in locator, filter and
// English-Japanese engine servers registered in the test's sandbox, styles
// saved from an engine's default preferences, and a fixture with the main
// window on a few named styles and a user-data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QAction>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "common/paths/user_data_paths.h"
#include "common/prefs/product_key.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/testing/loop_until.h"
#include "styles/app/main_window.h"
#include "styles/app/style_manager_app.h"
#include "styles/app/style_manager_view.h"

#include "common/prefs/translation_engine_prefs_file.h"
#include "common/style/preferences_accessor.h"
#include "framework/engines/engine_config.h"
#include "framework/styles/style_store.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/co_runtime.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/storage.h"
#include "platform/text/utf.h"

namespace pellam::styles::testing {

inline constexpr char kEJ[] = "English to Japanese";
inline constexpr char kJE[] = "Japanese to English";
inline constexpr int kWaitMs = 60000;  // only bounds a failing test

inline void RunProgram(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class StyleFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No event loop pumps an apartment of this thread: calls from the
    // servers are served on the runtime's own threads.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    RegisterStorageIdl();
    const std::string bin = PELLAM_BIN_DIR;
    for (const char* program : {"P21TranslationEngineLocator", "P21FilterLanguages",
                                "P21EJTranslationEngine", "P21JETranslationEngine"}) {
      RunProgram(bin + "/" + program + " -RegServer");
    }
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  // The pair's engine and its title.
  static ComPtr<IDispatch> Engine(const char* pair, std::string* title = nullptr) {
    const framework::EngineSpecification engine_info = framework::FindEngineForLanguagePair(pair);
    if (title) *title = ToUtf8(engine_info.GetFullName());
    return engine_info.GetRemoteTranslationEngine();
  }

  // Saves the engine's default style, changed by `edit`, as `id`.
  template <typename Edit>
  static void SaveStyle(const char* pair, const std::string& id, Edit&& edit) {
    std::string title;
    ComPtr<ITranslationEngine3> engine;
    ASSERT_EQ(Engine(pair, &title).As(&engine), S_OK);
    ComPtr<IDispatch> prefs;
    ASSERT_EQ(engine->GetDefaultPreferences(prefs.GetAddressOf()), S_OK);
    PreferencesAccessor accessor(prefs.Get());
    edit(accessor);
    const TranslationEnginePrefsFile store;
    ASSERT_EQ(framework::SaveEnginePrefs(prefs.Get(), store.key(), title, id, false), S_OK);
  }
  static void SaveStyle(const char* pair, const std::string& id) {
    SaveStyle(pair, id, [](PreferencesAccessor&) {});
  }
  static void DeleteAllStyles() {
    RegDeleteTree(HKEY_CURRENT_USER, std::u16string(kTranslationEnginePrefsKey).c_str());
  }
};

// Display names kept in the store's name table of the pair's engine.
inline void NameStyles(const char* pair,
                       std::initializer_list<std::pair<const char16_t*, const char16_t*>> names) {
  const std::u16string key = std::u16string(kTranslationEnginePrefsKey) + u"\\" +
                             framework::FindEngineForLanguagePair(pair).GetFullName() + u"\\Name";
  auto name_key = RegKey::Create(HKEY_CURRENT_USER, key);
  ASSERT_TRUE(name_key);
  for (const auto& [id, name] : names) ASSERT_EQ(name_key->WriteString(id, name), ERROR_SUCCESS);
}

using framework::testing::LoopUntil;

// The main window over "Work" (shown as "Work style") and "Ａｂ" ("Full-width")
// of English to Japanese and "Plain" ("Plain style") of Japanese to English,
// each pair's default style, and the product's user-data folder.
class WindowFixture : public StyleFixture {
 protected:
  void SetUp() override {
    DeleteAllStyles();
    RegDeleteTree(HKEY_CURRENT_USER,
                  (std::u16string(kProductKey) + u"\\TranslationStyleManager").c_str());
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

  // A window on `pair` with `style` selected.
  MainWindow& OpenOn(const char* pair, const char* style) {
    MainWindow& window = Open(pair, style);
    EXPECT_TRUE(LoopUntil([&] { return window.view()->SelectedStyle() == style; })) << style;
    return window;
  }
  // Runs a command of the window as its menu entry does; it must be enabled.
  void Trigger(int id) {
    QAction* action = window_->command_action(id);
    ASSERT_TRUE(action) << id;
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
  }
  // The style's stored record, loaded into the engine's default preferences.
  static ComPtr<IDispatch> StoredStyle(const char* pair, const std::string& id) {
    std::string title;
    ComPtr<ITranslationEngine3> engine;
    EXPECT_EQ(Engine(pair, &title).As(&engine), S_OK);
    ComPtr<IDispatch> prefs;
    EXPECT_EQ(engine->GetDefaultPreferences(prefs.GetAddressOf()), S_OK);
    const TranslationEnginePrefsFile store;
    EXPECT_TRUE(framework::LoadEnginePrefsFromKey(prefs.Get(), store.key(), title, id)) << id;
    return prefs;
  }

  void Screenshot(const std::string& name) {
    const char* folder = std::getenv("PELLAM_SCREENSHOT_DIR");
    if (!folder) return;
    window_->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  ComPtr<StyleManagerApplet> applet_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace pellam::styles::testing
