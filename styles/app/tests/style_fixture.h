// What the style manager's tests share: the stand-in locator, filter and
// English-Japanese engine servers registered in the test's sandbox, and
// styles saved from an engine's default preferences.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace pellam::styles::testing
