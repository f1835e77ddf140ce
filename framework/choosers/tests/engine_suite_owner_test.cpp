// The engine suite owner, headless, against the stand-in locator and filter
// servers and the JCt engine server: the current engine with its stored
// style, the persisted pair and style with their hooks, and the style store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/prefs/pref_file.h"
#include "common/prefs/translation_engine_prefs_file.h"
#include "common/style/preferences_accessor.h"
#include "framework/app/app_exceptions.h"
#include "framework/choosers/translation_engine_suite_owner.h"
#include "framework/engines/engine_config.h"
#include "framework/styles/style_store.h"
#include "framework/texts/ui_texts.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/co_runtime.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/storage.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

constexpr std::string_view kJctPair = "Japanese to ChineseT";
constexpr std::string_view kJctFullName = "Pellam2020 J to Ct Translation Engine 11.0";
// A text preference of the engine's default style: merges copy only the
// preferences the target already holds.
constexpr std::u16string_view kMark = u"UseLearningFolder";

void RunProgram(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A window without windows: records its hooks and alerts.
class TestOwner : public TranslationEngineSuiteOwner {
 public:
  explicit TestOwner(bool with_file = true) : with_file_(with_file) {}

  bool EditStylePreferences(std::string_view, const EngineSpecification&, IDispatch*) override {
    return false;
  }
  std::unique_ptr<RegistryInterface> CreatePrefFile() override {
    if (!with_file_) return nullptr;
    return std::make_unique<PrefFile>("Halvorn_Corp", "PellamTestOwner", "Prefs");
  }
  void CheckPreferences(IDispatch* prefs) override {
    ++checks;
    EXPECT_NE(prefs, nullptr);
  }
  void OnEngineChanged(const EngineSpecification& engine_info) override {
    engines.push_back(engine_info.empty() ? std::string() : ToUtf8(engine_info.GetFullName()));
  }
  void OnStyleChanged(std::string_view style, const EngineSpecification&) override {
    styles.emplace_back(style);
  }
  void ShowAlert(const AlertRequest& alert) override { alerts.push_back(alert); }

  int checks = 0;
  std::vector<std::string> engines;
  std::vector<std::string> styles;
  std::vector<AlertRequest> alerts;

 private:
  bool with_file_;
};

std::u16string Mark(IDispatch* prefs) {
  return PreferencesAccessor(prefs).GetPreference(kMark);
}

class EngineSuiteOwnerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    RegisterStorageIdl();  // style records cross to the engine as streams
    const std::string bin = std::string(PELLAM_BIN_DIR);
    RunProgram(bin + "/P21TranslationEngineLocator -RegServer");
    RunProgram(bin + "/P21FilterLanguages -RegServer");
    RunProgram(bin + "/P21JCtTranslationEngine -RegServer");
    // The filter puts its default pair first only when the locator lists
    // it: an installed entry is enough, its engine is never started here.
    auto entry = RegKey::Create(HKEY_LOCAL_MACHINE,
                                u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\"
                                u"Pellam2020 E to J Translation Engine 11.0");
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->WriteString(u"SourceLanguage", u"English"), 0);
    ASSERT_EQ(entry->WriteString(u"TranslationLanguage", u"Japanese"), 0);
    ASSERT_EQ(entry->WriteString(u"TranslationEngine", u"PellamTest.Missing"), 0);
  }

  void SetUp() override {
    if (auto product =
            RegKey::Open(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp\\PellamV21", KEY_ALL_ACCESS)) {
      (void)product->DeleteTree(u"PellamTestOwner");
    }
    TranslationEnginePrefsFile engines;
    if (auto key = RegKey::Open(HKEY_CURRENT_USER, kTranslationEnginePrefsKey, KEY_ALL_ACCESS)) {
      (void)key->DeleteTree(ToUtf16(kJctFullName));
    }
  }

  static ComPtr<IDispatch> DefaultPreferences() {
    const EngineSpecification engine_info = FindEngineForLanguagePair(kJctPair);
    ComPtr<ITranslationEngine3> engine;
    EXPECT_EQ(engine_info.GetRemoteTranslationEngine().As(&engine), S_OK);
    ComPtr<IDispatch> prefs;
    EXPECT_EQ(engine->GetDefaultPreferences(prefs.GetAddressOf()), S_OK);
    return prefs;
  }
  // The JCt engine's default preferences with the mark set.
  static ComPtr<IDispatch> MarkedPreferences(std::u16string_view mark) {
    ComPtr<IDispatch> prefs = DefaultPreferences();
    PreferencesAccessor(prefs.Get()).SetPreference(kMark, mark);
    return prefs;
  }
  static std::u16string DefaultMark() { return Mark(DefaultPreferences().Get()); }
};

TEST_F(EngineSuiteOwnerTest, CurrentEngineRunsThePairsEngineWithTheStoredStyle) {
  TestOwner owner;
  const EngineSpecification engine_info = FindEngineForLanguagePair(kJctPair);
  owner.SaveNewStyle("Work", engine_info, MarkedPreferences(u"stored").Get());
  owner.SetCurrentLanguagePair(kJctPair);
  owner.SetCurrentStyle(kJctPair, "Work");

  const ComPtr<IDispatch> engine = owner.GetCurrentEngine();
  ASSERT_TRUE(engine);
  ComPtr<ITranslationEngine3> typed;
  ASSERT_EQ(engine.As(&typed), S_OK);
  ComPtr<IDispatch> description;
  ASSERT_EQ(typed->get_TranslationEngineSpecification(description.GetAddressOf()), S_OK);
  EXPECT_EQ(ToUtf8(EngineSpecification(description).GetFullName()), kJctFullName);

  // The engine runs with the stored style, and it was checked once.
  ComPtr<IDispatch> running;
  ASSERT_EQ(typed->get_Preferences(running.GetAddressOf()), S_OK);
  EXPECT_EQ(Mark(running.Get()), u"stored");
  EXPECT_EQ(Mark(owner.GetCurrentPreferences().Get()), u"stored");
  EXPECT_EQ(owner.checks, 1);
  EXPECT_EQ(owner.GetCurrentEngineFullName(), kJctFullName);
  EXPECT_EQ(owner.GetCurrentEngine(), engine);  // kept, not restarted

  // A new owner reads the persisted pair and style back.
  TestOwner again;
  EXPECT_EQ(again.GetCurrentLanguagePair(), kJctPair);
  EXPECT_EQ(again.GetCurrentStyle(kJctPair), "Work");
  EXPECT_EQ(Mark(again.GetCurrentPreferences().Get()), u"stored");
}

TEST_F(EngineSuiteOwnerTest, PairAndStyleChangesPersistAndFireTheirHooks) {
  TestOwner owner;
  EXPECT_EQ(owner.GetCurrentLanguagePair(), "English to Japanese");  // the filter's default

  owner.SetCurrentLanguagePair(kJctPair);
  EXPECT_EQ(owner.engines, std::vector<std::string>{std::string(kJctFullName)});
  EXPECT_EQ(owner.styles, std::vector<std::string>{""});  // the pair's stored style announced
  EXPECT_EQ(owner.GetCurrentLanguagePair(), kJctPair);

  owner.SetCurrentLanguagePair(kJctPair);  // the current pair: no hook
  EXPECT_EQ(owner.engines.size(), 1u);

  owner.SetCurrentStyle(kJctPair, "Work");
  owner.SetCurrentStyle(kJctPair, "Work");  // unchanged: no hook
  EXPECT_EQ(owner.styles, (std::vector<std::string>{"", "Work"}));
  owner.SetCurrentStyle(kJctPair, TranslationEngineSuiteOwner::kNoStyleChange);
  EXPECT_EQ(owner.GetCurrentStyle(kJctPair), "Work");  // the marker is never stored
  EXPECT_EQ(owner.styles.back(), "Work");

  // A stored pair the locator does not list gives the filter's default.
  PrefFile file("Halvorn_Corp", "PellamTestOwner", "Prefs");
  ASSERT_EQ(file.SetString("CurrentLanguagePair", "Klingon to English"), ERROR_SUCCESS);
  EXPECT_EQ(TestOwner().GetCurrentLanguagePair(), "English to Japanese");
}

TEST_F(EngineSuiteOwnerTest, WithoutAPreferenceFileNothingIsStoredButHooksFire) {
  TestOwner owner(false);
  EXPECT_EQ(owner.GetCurrentLanguagePair(), "English to Japanese");
  owner.SetCurrentStyle(kJctPair, "Work");
  EXPECT_EQ(owner.GetCurrentStyle(kJctPair), "");
  EXPECT_FALSE(owner.styles.empty());
  EXPECT_EQ(owner.styles.back(), "Work");
}

TEST_F(EngineSuiteOwnerTest, StoresRenamesAndDeletesStyles) {
  TestOwner owner;
  const EngineSpecification engine_info = FindEngineForLanguagePair(kJctPair);
  EXPECT_TRUE(owner.StyleExists(engine_info, ""));  // the default style always exists
  EXPECT_FALSE(owner.StyleExists(engine_info, "Work"));

  owner.StoreStylePreferences("Work", engine_info, MarkedPreferences(u"one").Get());
  EXPECT_EQ(owner.checks, 1);
  EXPECT_TRUE(owner.StyleExists(engine_info, "Work"));
  EXPECT_TRUE(owner.StyleExists(engine_info, "WORK"));  // ASCII letter case is ignored
  EXPECT_EQ(Mark(owner.GetStylePreferences("Work", engine_info).Get()), u"one");
  const std::u16string created =
      PreferencesAccessor(owner.GetStylePreferences("Work", engine_info).Get())
          .GetPreference(kCreatedStamp);
  EXPECT_FALSE(created.empty());

  // A copy saved as new gets a creation stamp of its own.
  const ComPtr<IDispatch> copy = owner.GetStylePreferences("Work", engine_info);
  PreferencesAccessor(copy.Get()).SetPreference(kCreatedStamp, u"1:2");
  owner.SaveNewStyle("Copy", engine_info, copy.Get());
  EXPECT_NE(PreferencesAccessor(owner.GetStylePreferences("Copy", engine_info).Get())
                .GetPreference(kCreatedStamp),
            u"1:2");

  // A rename keeps the record and its stamps under the new id.
  owner.RenameStyle("Work", "Job", engine_info, MarkedPreferences(u"other").Get());
  EXPECT_FALSE(owner.StyleExists(engine_info, "Work"));
  ASSERT_TRUE(owner.StyleExists(engine_info, "Job"));
  const ComPtr<IDispatch> renamed = owner.GetStylePreferences("Job", engine_info);
  EXPECT_EQ(Mark(renamed.Get()), u"one");
  EXPECT_EQ(PreferencesAccessor(renamed.Get()).GetPreference(kCreatedStamp), created);

  owner.DeleteStyle("Job", engine_info);
  EXPECT_FALSE(owner.StyleExists(engine_info, "Job"));
  EXPECT_TRUE(owner.StyleExists(engine_info, "Copy"));
}

TEST_F(EngineSuiteOwnerTest, StoringTheCurrentStyleUpdatesTheRunningEngine) {
  TestOwner owner;
  owner.SetCurrentLanguagePair(kJctPair);
  owner.SetCurrentStyle(kJctPair, "Work");
  const ComPtr<IDispatch> engine = owner.GetCurrentEngine();
  EXPECT_EQ(Mark(owner.GetCurrentPreferences().Get()), DefaultMark());

  owner.StoreStylePreferences("work", owner.CurrentEngineSpecification(),
                              MarkedPreferences(u"new").Get());
  EXPECT_EQ(Mark(owner.GetCurrentPreferences().Get()), u"new");
  EXPECT_EQ(owner.GetCurrentEngine(), engine);
}

TEST_F(EngineSuiteOwnerTest, RefreshMergesAStyleChangedElsewhere) {
  TestOwner owner;
  owner.SetCurrentLanguagePair(kJctPair);
  owner.SetCurrentStyle(kJctPair, "Work");
  const EngineSpecification engine_info = FindEngineForLanguagePair(kJctPair);
  owner.SaveNewStyle("Work", engine_info, MarkedPreferences(u"first").Get());
  const ComPtr<IDispatch> prefs = owner.GetCurrentPreferences();
  EXPECT_FALSE(owner.RefreshCurrentPreferences());  // nothing changed

  // Another owner (another window or program) stores the style anew.
  TestOwner other;
  other.SaveNewStyle("Work", engine_info, MarkedPreferences(u"second").Get());
  EXPECT_TRUE(owner.RefreshCurrentPreferences());
  EXPECT_EQ(owner.GetCurrentPreferences(), prefs);  // merged into the same object
  EXPECT_EQ(Mark(prefs.Get()), u"second");
  EXPECT_FALSE(owner.RefreshCurrentPreferences());

  // A current style deleted elsewhere falls back to the default style: its
  // preferences are made afresh and set on the running engine.
  other.DeleteStyle("Work", engine_info);
  owner.styles.clear();
  EXPECT_FALSE(owner.RefreshCurrentPreferences());
  EXPECT_EQ(owner.GetCurrentStyle(kJctPair), "");
  EXPECT_EQ(owner.styles, std::vector<std::string>{""});
  ComPtr<ITranslationEngine3> engine;
  ASSERT_EQ(owner.GetCurrentEngine().As(&engine), S_OK);
  ComPtr<IDispatch> running;
  ASSERT_EQ(engine->get_Preferences(running.GetAddressOf()), S_OK);
  EXPECT_EQ(Mark(running.Get()), DefaultMark());
}

TEST_F(EngineSuiteOwnerTest, AdoptedPreferencesAreNotOverwrittenByTheStoredStyle) {
  TestOwner owner;
  const EngineSpecification engine_info = FindEngineForLanguagePair(kJctPair);
  owner.SaveNewStyle("Work", engine_info, MarkedPreferences(u"stored").Get());
  owner.SetCurrentLanguagePair(kJctPair);
  owner.SetCurrentStyle(kJctPair, "Work");
  owner.engines.clear();

  const ComPtr<IDispatch> engine = engine_info.GetRemoteTranslationEngine();
  const ComPtr<IDispatch> mine = MarkedPreferences(u"mine");
  owner.SetEngineObjects(engine, mine, nullptr);  // the engine's own specification
  EXPECT_EQ(owner.engines, std::vector<std::string>{std::string(kJctFullName)});
  EXPECT_EQ(owner.GetCurrentEngine(), engine);
  EXPECT_EQ(owner.GetCurrentPreferences(), mine);
  EXPECT_EQ(Mark(mine.Get()), u"mine");

  // A style change drops them; the new ones still are not loaded from the store.
  owner.SetCurrentStyle(kJctPair, "");
  owner.SetCurrentStyle(kJctPair, "Work");
  EXPECT_EQ(Mark(owner.GetCurrentPreferences().Get()), DefaultMark());
}

TEST_F(EngineSuiteOwnerTest, APreferencesEditorThatCannotBeFoundIsNotSupported) {
  const std::u16string entry =
      u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\" + ToUtf16(kJctFullName);
  auto key = RegKey::Open(HKEY_LOCAL_MACHINE, entry, KEY_ALL_ACCESS);
  ASSERT_TRUE(key);
  const std::u16string saved = key->ReadString(u"PreferencesEditor").value_or(u"");
  ASSERT_EQ(key->WriteString(u"PreferencesEditor", u"PellamTest.MissingEditor"), 0);
  TestOwner owner;
  owner.SetCurrentLanguagePair(kJctPair);
  EXPECT_THROW(owner.GetPreferencesEditor(), TranslationPreferencesCreationErrorNotSupported);
  EXPECT_EQ(key->WriteString(u"PreferencesEditor", saved), 0);
}

TEST_F(EngineSuiteOwnerTest, AMissingEngineGivesTheAlertAndANamedException) {
  // A configuration naming a version that is not installed: no engine.
  TranslationEnginePrefsFile engines;
  ASSERT_EQ(engines.SetString("EngineConfig_0",
                              "Japanese to ChineseT->Pellam2020 J to Ct Translation Engine::9.0"),
            ERROR_SUCCESS);
  PrefFile file("Halvorn_Corp", "PellamTestOwner", "Prefs");
  ASSERT_EQ(file.SetString("CurrentLanguagePair", std::string(kJctPair)), ERROR_SUCCESS);

  TestOwner owner;
  EXPECT_THROW(owner.GetCurrentEngine(), SilentErrorException);
  ASSERT_EQ(owner.alerts.size(), 1u);
  EXPECT_EQ(owner.alerts[0].id, kAlertError);
  EXPECT_EQ(owner.alerts[0].insert0, UiText(ui_text::kEngineCreation));

  TestOwner silent;
  silent.set_silent_errors(true);
  EXPECT_THROW(silent.GetCurrentEngine(), SilentErrorException);
  EXPECT_TRUE(silent.alerts.empty());
  ASSERT_EQ(engines.DeleteValue("EngineConfig_0"), ERROR_SUCCESS);
}

}  // namespace
}  // namespace pellam::framework
