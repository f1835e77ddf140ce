// TranslationEngineSuiteOwner: the "current engine" of a window. It keeps
// the current language pair, the current style of each pair and the current
// engine's full name in the program's preference file, and turns them into
// a running engine server with the style's stored record loaded into its
// preferences. It also carries out the style operations (store, store as
// new, rename, delete, exists, load) on the per-user style store.
//
// A derived window supplies the preference file, the check of a preferences
// object, the editing of a style and the showing of an alert; the hooks
// OnEngineChanged/OnStyleChanged and GetCurrentLanguagePair may be refined.
// Pairs and style ids are narrow (UTF-8) texts.
//
// It is the owner of the window's language-pair and style choosers.
//
// Threading: the user-interface thread only; engine calls are synchronous
// calls into the engine server's process. Not guaranteed: that a style
// stored by another process is seen before RefreshCurrentPreferences.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/prefs/registry_interface.h"
#include "framework/app/exception_alert.h"
#include "framework/choosers/option_chooser.h"
#include "framework/engines/engine_specification.h"
#include "framework/engines/translation_engine_object_suite.h"
#include "platform/com/com_ptr.h"

namespace pellam::framework {

class TranslationEngineSuiteOwner : public OptionChooser::Owner {
 public:
  // The pair used when nothing better is known.
  static constexpr std::string_view kFallbackLanguagePair = "English to Japanese";
  // The style chooser's "no change" marker; never stored as a style.
  static constexpr std::string_view kNoStyleChange = "________";

  virtual ~TranslationEngineSuiteOwner() = default;
  TranslationEngineSuiteOwner(const TranslationEngineSuiteOwner&) = delete;
  TranslationEngineSuiteOwner& operator=(const TranslationEngineSuiteOwner&) = delete;

  // The stored pair when the locator lists it, else the filter's default
  // pair; kFallbackLanguagePair without a preference file.
  virtual std::string GetCurrentLanguagePair();
  // Stores the pair, announces its engine (OnEngineChanged) and its stored
  // style (OnStyleChanged); nothing happens for the current pair.
  virtual void SetCurrentLanguagePair(std::string_view pair);
  virtual bool CanChangeLanguagePair(std::string_view pair);
  virtual int GetLanguagePairState(std::string_view source, std::string_view target);

  // A fresh engine's default preferences with the style loaded.
  virtual ComPtr<IDispatch> GetStylePreferences(std::string_view style,
                                                const EngineSpecification& engine_info);
  // Checks and saves the style; when it is the current engine's current
  // style, the running engine follows it.
  virtual void StoreStylePreferences(std::string_view style, const EngineSpecification& engine_info,
                                     IDispatch* prefs);
  virtual bool EditStylePreferences(std::string_view style, const EngineSpecification& engine_info,
                                    IDispatch* prefs) = 0;
  // The pair's current style; "" (the default style) when none is stored.
  virtual std::string GetCurrentStyle(std::string_view pair);
  // Stores the style (never kNoStyleChange), drops the current preferences
  // so that they are reloaded, and announces the style.
  virtual void SetCurrentStyle(std::string_view pair, std::string_view style);
  virtual void OnEngineChanged(const EngineSpecification& engine_info);
  virtual void OnStyleChanged(std::string_view style, const EngineSpecification& engine_info);
  // Saves `prefs` as the style with a new creation stamp. The store
  // operations raise HresultException when the store fails.
  virtual void SaveNewStyle(std::string_view style, const EngineSpecification& engine_info,
                            IDispatch* prefs);
  // Loads the old style into `prefs` and stores it under the new id with its
  // stamps kept; the old record goes only once the new one is stored.
  virtual void RenameStyle(std::string_view old_style, std::string_view new_style,
                           const EngineSpecification& engine_info, IDispatch* prefs);
  virtual void DeleteStyle(std::string_view style, const EngineSpecification& engine_info);
  // True when the engine has the style, ignoring the case of ASCII letters;
  // false on any failure.
  virtual bool StyleExists(const EngineSpecification& engine_info, std::string_view style);
  // The current engine's preferences editor, on a fresh engine's default
  // preferences; null without a current engine. Any failure raises
  // TranslationPreferencesCreationErrorNotSupported.
  virtual ComPtr<IDispatch> GetPreferencesEditor();
  virtual std::string GetCurrentStyleDisplayName(std::string_view pair);
  virtual void LoadStyleIntoPreferences(std::string_view style,
                                        const EngineSpecification& engine_info, IDispatch* prefs);
  // Merges the stored style into the current preferences when they differ
  // and sets them on the engine; failures are ignored.
  virtual void ApplyStyleToCurrentEngine(const EngineSpecification& engine_info,
                                         std::string_view pair, std::string_view style);
  // Re-reads the current style (another process may have changed it) and
  // merges it into the running engine's preferences; true when they differed.
  // A current style that no longer exists becomes the default style.
  virtual bool RefreshCurrentPreferences();
  virtual bool PreferencesDiffer(IDispatch* a, IDispatch* b);
  virtual std::unique_ptr<RegistryInterface> CreatePrefFile() = 0;
  virtual void CheckPreferences(IDispatch* prefs) = 0;

  // The running engine of the current pair with the current style loaded.
  // When the engine cannot be found or started, shows the alert (unless
  // silent errors are set) and raises SilentErrorException.
  virtual ComPtr<IDispatch> GetCurrentEngine();
  virtual ComPtr<IDispatch> GetCurrentPreferences();
  virtual ComPtr<IDispatch> GetCurrentSpecification();
  virtual void SetCurrentEngine(const EngineSpecification& engine_info);
  // Adopts objects the caller already has; given preferences are never
  // overwritten by the stored style.
  virtual void SetEngineObjects(ComPtr<IDispatch> engine, ComPtr<IDispatch> prefs,
                                ComPtr<IDispatch> engine_info);
  virtual std::string GetCurrentEngineFullName();
  virtual void SetCurrentEngineFullName(std::string_view name);
  virtual ComPtr<IDispatch> GetSuiteEngine();

  // The current suite's specification, filled from the current pair when
  // the suite is empty (see GetCurrentEngine for failures).
  EngineSpecification CurrentEngineSpecification();
  // Drops the engine and its preferences; the specification stays.
  void ResetEngineObjects() { suite_.ResetEngineObjects(); }

  void set_silent_errors(bool silent) { silent_errors_ = silent; }
  void set_no_automatic_engine(bool off) { no_automatic_engine_ = off; }

 protected:
  TranslationEngineSuiteOwner() = default;
  // Shows an alert to the user (the window's alert dialog).
  virtual void ShowAlert(const AlertRequest& alert) = 0;
  // The preference file, created on first use; null when the program has none.
  RegistryInterface* GetPrefFile();

 private:
  void EnsureEngineObjects();
  void LoadLanguagePairs();
  std::string DefaultLanguagePair();
  void Adopt(TranslationEngineObjectSuite suite) { suite_ = std::move(suite); }

  TranslationEngineObjectSuite suite_;
  bool silent_errors_ = false;
  bool no_automatic_engine_ = false;
  bool load_stored_style_ = true;
  std::unique_ptr<RegistryInterface> pref_file_;
  bool pref_file_made_ = false;
  std::vector<std::string> language_pairs_;
  std::string default_language_pair_;
};

}  // namespace pellam::framework
