/*
 * Keeps the current language pair and style in a preference file and the matching engine objects
 * in suite_. The objects are made on demand: the specification is chosen from the pair, the engine
 * is fetched, and the stored style is loaded into its preferences before they are checked. The
 * pair and style setters compare with the current value, write the new one and then call the
 * change hooks, so a hook that reads the file finds the new value. Style records are kept under
 * the engine's full name, and changes to the current style are merged into the preferences already
 * in use.
 */
#include "framework/choosers/translation_engine_suite_owner.h"

#include <algorithm>
#include <utility>

#include "common/prefs/translation_engine_prefs_file.h"
#include "common/style/preferences_accessor.h"
#include "framework/app/app_exceptions.h"
#include "framework/engines/engine_config.h"
#include "framework/engines/language_pair_filter.h"
#include "framework/engines/translation_engine_locator.h"
#include "framework/styles/style_name_converter.h"
#include "framework/styles/style_store.h"
#include "framework/texts/ui_texts.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::framework {

namespace {

constexpr std::string_view kCurrentLanguagePair = "CurrentLanguagePair";
constexpr std::string_view kCurrentStylePrefix = "CurrentOptionName: ";
constexpr std::string_view kCurrentEngineFullName = "CurrentEngineFullName";

// Each pair has a value of its own, so it remembers its style: "English to Japanese" gives
// "CurrentOptionName: English to Japanese".
std::string StyleValueName(std::string_view pair) {
  return std::string(kCurrentStylePrefix) + std::string(pair);
}

std::string FullName(const EngineSpecification& engine_info) {
  return ToUtf8(engine_info.GetFullName());
}

ComPtr<ITranslationEngine3> EngineInterface(const ComPtr<IDispatch>& engine) {
  ComPtr<ITranslationEngine3> typed;
  ThrowIfFailed(engine.As(&typed));
  return typed;
}

// Asks the engine itself for its defaults. A call that succeeds but yields no object also throws,
// so callers can use the result without a null check.
ComPtr<IDispatch> DefaultPreferences(const EngineSpecification& engine_info) {
  const ComPtr<ITranslationEngine3> engine =
      EngineInterface(engine_info.GetRemoteTranslationEngine());
  ComPtr<IDispatch> prefs;
  ThrowIfFailed(engine->GetDefaultPreferences(prefs.GetAddressOf()));
  if (!prefs) throw TranslationPreferencesCreationErrorCannotBeStarted();
  return prefs;
}

void PutPreferences(const ComPtr<IDispatch>& engine, IDispatch* prefs) {
  ThrowIfFailed(EngineInterface(engine)->put_Preferences(prefs));
}

}  // namespace

RegistryInterface* TranslationEngineSuiteOwner::GetPrefFile() {
  // A separate flag is needed because CreatePrefFile may return null, and that answer is kept too.
  // If it throws, the flag stays false and the next call tries again.
  if (!pref_file_made_) {
    pref_file_ = CreatePrefFile();
    pref_file_made_ = true;
  }
  return pref_file_.get();
}

void TranslationEngineSuiteOwner::LoadLanguagePairs() {
  // Only a filled list is kept; while it is empty, each call asks the locator again.
  if (!language_pairs_.empty()) return;
  for (const std::u16string& pair : TranslationEngineLocator().GetLanguagePairs()) {
    language_pairs_.push_back(ToUtf8(pair));
  }
}

std::string TranslationEngineSuiteOwner::DefaultLanguagePair() {
  if (default_language_pair_.empty()) {
    const std::vector<std::u16string> pairs = LanguagePairFilter::Create().GetLanguagePairs();
    default_language_pair_ =
        pairs.empty() ? std::string(kFallbackLanguagePair) : ToUtf8(pairs.front());
  }
  return default_language_pair_;
}

std::string TranslationEngineSuiteOwner::GetCurrentLanguagePair() {
  RegistryInterface* file = GetPrefFile();
  if (!file) return std::string(kFallbackLanguagePair);
  std::string candidate;
  (void)file->GetString(kCurrentLanguagePair, candidate);
  LoadLanguagePairs();
  // The read's result can be ignored because this check decides: a stored pair counts only while
  // the locator lists it. "Klingon to English", for instance, is replaced by the default pair, but
  // the file is not rewritten.
  if (std::find(language_pairs_.begin(), language_pairs_.end(), candidate) ==
      language_pairs_.end()) {
    candidate = DefaultLanguagePair();
  }
  return candidate.empty() ? std::string(kFallbackLanguagePair) : candidate;
}

void TranslationEngineSuiteOwner::SetCurrentLanguagePair(std::string_view pair) {
  // Compares with the pair in effect, not the raw stored value. If the file holds an unlisted pair
  // and the default stands in for it, setting that default writes nothing and calls no hook.
  if (pair == GetCurrentLanguagePair()) return;
  if (RegistryInterface* file = GetPrefFile()) {
    ThrowIfFailed(HRESULT_FROM_WIN32(file->SetString(kCurrentLanguagePair, pair)));
  }
  OnEngineChanged(FindEngineForLanguagePair(pair));
  // The marker makes SetCurrentStyle drop the old preferences and announce the style already
  // stored for the new pair, without writing anything.
  SetCurrentStyle(pair, kNoStyleChange);
}

bool TranslationEngineSuiteOwner::CanChangeLanguagePair(std::string_view) {
  return true;
}

int TranslationEngineSuiteOwner::GetLanguagePairState(std::string_view, std::string_view) {
  return 2;
}

std::string TranslationEngineSuiteOwner::GetCurrentStyle(std::string_view pair) {
  std::string style;
  if (RegistryInterface* file = GetPrefFile()) (void)file->GetString(StyleValueName(pair), style);
  return style;
}

void TranslationEngineSuiteOwner::SetCurrentStyle(std::string_view pair, std::string_view style) {
  const std::string current = GetCurrentStyle(pair);
  // This comparison is exact, so going from "Work" to "work" counts as a change.
  if (style == current) return;
  suite_.DropPreferences();
  // With the marker, the stored id is announced: if "Work" is stored, the hook gets "Work".
  // Without a preference file a new id is still announced, though GetCurrentStyle goes on
  // returning an empty one.
  std::string announced = current;
  if (style != kNoStyleChange) {
    if (RegistryInterface* file = GetPrefFile()) {
      ThrowIfFailed(HRESULT_FROM_WIN32(file->SetString(StyleValueName(pair), style)));
    }
    announced = std::string(style);
  }
  OnStyleChanged(announced, CurrentEngineSpecification());
}

void TranslationEngineSuiteOwner::OnEngineChanged(const EngineSpecification&) {}

void TranslationEngineSuiteOwner::OnStyleChanged(std::string_view, const EngineSpecification&) {}

EngineSpecification TranslationEngineSuiteOwner::CurrentEngineSpecification() {
  // With no_automatic_engine_ set, the result may be empty, and callers have to expect that.
  if (!suite_.specification().empty() || no_automatic_engine_) return suite_.specification();
  const std::string pair = GetCurrentLanguagePair();
  const EngineSpecification engine_info = FindEngineForLanguagePair(pair);
  try {
    // An empty specification fails here, when its pair is asked for.
    const std::string spec_pair = ToUtf8(engine_info.GetLanguagePair());
    // Adopting comes before setting the pair. If the pair changes, the setter comes back to this
    // method through SetCurrentStyle, and the filled suite then ends that call at the first line
    // instead of starting another search.
    Adopt(TranslationEngineObjectSuite(engine_info));
    SetCurrentLanguagePair(spec_pair);
  } catch (...) {
    // Silent mode suppresses only the alert; the exception is thrown either way.
    if (!silent_errors_) {
      const int text =
          language_pairs_.empty() ? ui_text::kNoEnginesInstalled : ui_text::kEngineCreation;
      ShowAlert({kAlertError, UiText(text), {}});
    }
    throw SilentErrorException{};
  }
  return suite_.specification();
}

void TranslationEngineSuiteOwner::EnsureEngineObjects() {
  if (suite_.HasEngineObjects()) return;
  const EngineSpecification engine_info = CurrentEngineSpecification();
  // StoreStylePreferences compares against this name to tell whether a saved style belongs to the
  // running engine.
  SetCurrentEngineFullName(FullName(engine_info));
  (void)GetSuiteEngine();
  const ComPtr<IDispatch> prefs = suite_.GetPreferences();
  // SetEngineObjects clears this flag when it is given preferences. It stays cleared after a later
  // style change, so objects made then keep the engine's defaults.
  if (load_stored_style_) {
    LoadStyleIntoPreferences(GetCurrentStyle(GetCurrentLanguagePair()), engine_info, prefs.Get());
  }
  // Checked after the load, so the check sees the style's values and not just the defaults.
  CheckPreferences(prefs.Get());
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::GetCurrentEngine() {
  EnsureEngineObjects();
  return GetSuiteEngine();
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::GetCurrentPreferences() {
  EnsureEngineObjects();
  return suite_.GetPreferences();
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::GetCurrentSpecification() {
  return ComPtr<IDispatch>(CurrentEngineSpecification().object());
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::GetSuiteEngine() {
  return suite_.GetEngine();
}

void TranslationEngineSuiteOwner::SetCurrentEngine(const EngineSpecification& engine_info) {
  if (!engine_info.empty()) {
    std::string current;
    try {
      current = FullName(CurrentEngineSpecification());
    } catch (...) {
      // A failed lookup counts as having no current engine: the empty name differs from the
      // requested one, and the new engine is adopted.
      current.clear();
    }
    if (FullName(engine_info) == current) return;
  }
  // The suite changes before the pair does, because the style hook called from the pair setter is
  // passed the specification held here. An empty specification stops after this step and leaves
  // the stored pair and name alone.
  Adopt(TranslationEngineObjectSuite(engine_info));
  if (engine_info.empty()) return;
  SetCurrentLanguagePair(ToUtf8(engine_info.GetLanguagePair()));
  SetCurrentEngineFullName(FullName(engine_info));
}

void TranslationEngineSuiteOwner::SetEngineObjects(ComPtr<IDispatch> engine,
                                                   ComPtr<IDispatch> prefs,
                                                   ComPtr<IDispatch> engine_info) {
  // Must come before prefs is moved from, and before the hook, which may ask for the preferences
  // and would otherwise have the stored style loaded over the caller's values.
  if (prefs) load_stored_style_ = false;
  Adopt(TranslationEngineObjectSuite(std::move(engine), std::move(prefs), std::move(engine_info)));
  OnEngineChanged(CurrentEngineSpecification());
}

std::string TranslationEngineSuiteOwner::GetCurrentEngineFullName() {
  std::string name;
  if (RegistryInterface* file = GetPrefFile()) (void)file->GetString(kCurrentEngineFullName, name);
  return name;
}

void TranslationEngineSuiteOwner::SetCurrentEngineFullName(std::string_view name) {
  // Unlike the pair and style setters, this ignores a failed write, so EnsureEngineObjects can go
  // on to fetch the engine.
  if (RegistryInterface* file = GetPrefFile()) (void)file->SetString(kCurrentEngineFullName, name);
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::GetStylePreferences(
    std::string_view style, const EngineSpecification& engine_info) {
  // The defaults are the base that the stored record is loaded over. A style with no record yet
  // therefore yields the plain defaults.
  ComPtr<IDispatch> prefs = DefaultPreferences(engine_info);
  LoadStyleIntoPreferences(style, engine_info, prefs.Get());
  return prefs;
}

void TranslationEngineSuiteOwner::LoadStyleIntoPreferences(std::string_view style,
                                                           const EngineSpecification& engine_info,
                                                           IDispatch* prefs) {
  TranslationEnginePrefsFile key;
  LoadEnginePrefs(prefs, key.key(), FullName(engine_info), style);
}

void TranslationEngineSuiteOwner::StoreStylePreferences(std::string_view style,
                                                        const EngineSpecification& engine_info,
                                                        IDispatch* prefs) {
  // Checking first means that a check that throws prevents the save.
  CheckPreferences(prefs);
  SaveNewStyle(style, engine_info, prefs);
  const std::string pair = GetCurrentLanguagePair();
  // Only the current style of the current engine touches the running objects; others are just
  // saved. Letter case is ignored, so storing "work" while "Work" is current does update the
  // engine.
  if (FullName(engine_info) == GetCurrentEngineFullName() &&
      EqualsIgnoreCase(ToUtf16(style), ToUtf16(GetCurrentStyle(pair)))) {
    ApplyStyleToCurrentEngine(engine_info, pair, style);
  }
}

void TranslationEngineSuiteOwner::SaveNewStyle(std::string_view style,
                                               const EngineSpecification& engine_info,
                                               IDispatch* prefs) {
  PreferencesAccessor accessor(prefs);
  // Preferences copied from another style still carry its creation stamp. Clearing it gives the
  // new record a stamp of its own, and it also changes the caller's object.
  if (!accessor.GetPreference(kCreatedStamp).empty()) accessor.ClearPreference(kCreatedStamp);
  TranslationEnginePrefsFile key;
  ThrowIfFailed(SaveEnginePrefs(prefs, key.key(), FullName(engine_info), style, true));
}

void TranslationEngineSuiteOwner::RenameStyle(std::string_view old_style,
                                              std::string_view new_style,
                                              const EngineSpecification& engine_info,
                                              IDispatch* prefs) {
  // The old record is loaded over the caller's object, so the rename carries the stored values: if
  // the record holds "one" and prefs holds "other", the renamed style holds "one".
  LoadStyleIntoPreferences(old_style, engine_info, prefs);
  TranslationEnginePrefsFile key;
  ThrowIfFailed(RenameEnginePrefs(prefs, key.key(), FullName(engine_info), old_style, new_style));
}

void TranslationEngineSuiteOwner::DeleteStyle(std::string_view style,
                                              const EngineSpecification& engine_info) {
  TranslationEnginePrefsFile key;
  ThrowIfFailed(DeleteEnginePrefs(key.key(), FullName(engine_info), style));
}

bool TranslationEngineSuiteOwner::StyleExists(const EngineSpecification& engine_info,
                                              std::string_view style) {
  try {
    TranslationEnginePrefsFile key;
    const std::u16string wanted = ToUtf16(style);
    for (const std::string& name : GetEngineStyleNames(key.key(), FullName(engine_info))) {
      if (EqualsIgnoreCase(ToUtf16(name), wanted)) return true;
    }
  } catch (...) {
  }
  return false;
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::GetPreferencesEditor() {
  const EngineSpecification engine_info = CurrentEngineSpecification();
  if (engine_info.empty()) return {};
  try {
    // A temporary suite makes the editor, so the current engine objects are not touched. Failures
    // in this block reach the caller as one exception type, while those from choosing the engine
    // above pass through unchanged.
    TranslationEngineObjectSuite suite(engine_info);
    return suite.GetPreferencesEditor();
  } catch (const TranslationPreferencesCreationErrorNotSupported&) {
    throw;
  } catch (...) {
    throw TranslationPreferencesCreationErrorNotSupported();
  }
}

std::string TranslationEngineSuiteOwner::GetCurrentStyleDisplayName(std::string_view pair) {
  return StyleNameConverter().GetStyleName(pair, GetCurrentStyle(pair));
}

void TranslationEngineSuiteOwner::ApplyStyleToCurrentEngine(const EngineSpecification& engine_info,
                                                            std::string_view,
                                                            std::string_view style) {
  const ComPtr<IDispatch> current = GetCurrentPreferences();
  const ComPtr<IDispatch> loaded = GetStylePreferences(style, engine_info);
  if (!PreferencesDiffer(current.Get(), loaded.Get())) return;
  try {
    // Merging in place keeps the object's identity, so holders of the current preferences see the
    // new values. Failures here and below are dropped; StoreStylePreferences has already saved the
    // style by then.
    PreferencesAccessor(current.Get()).MergeInPreferences(loaded.Get());
  } catch (...) {
  }
  try {
    PutPreferences(GetCurrentEngine(), current.Get());
  } catch (...) {
  }
}

bool TranslationEngineSuiteOwner::RefreshCurrentPreferences() {
  const EngineSpecification engine_info = CurrentEngineSpecification();
  const std::string pair = GetCurrentLanguagePair();
  std::string style = GetCurrentStyle(pair);
  // The style may have been deleted by another owner. Falling back to the default must come before
  // the preferences are fetched, since the style change drops the old ones.
  if (!StyleExists(engine_info, style)) {
    style.clear();
    SetCurrentStyle(pair, style);
  }
  const ComPtr<IDispatch> current = GetCurrentPreferences();
  const ComPtr<IDispatch> loaded = GetStylePreferences(style, engine_info);
  // After a fallback to the default style this normally returns false as well, because the
  // preferences were just made afresh; callers learn of that change through OnStyleChanged.
  if (!PreferencesDiffer(current.Get(), loaded.Get())) return false;
  PreferencesAccessor(current.Get()).MergeInPreferences(loaded.Get());
  PutPreferences(GetCurrentEngine(), current.Get());
  return true;
}

bool TranslationEngineSuiteOwner::PreferencesDiffer(IDispatch* a, IDispatch* b) {
  const PreferencesAccessor first(a);
  const PreferencesAccessor second(b);
  const std::vector<std::u16string> tags = first.GetPreferenceTags();
  // With equal counts, looking up each tag of the first in the second is enough, and tag order
  // does not matter. Three tags against two differ without any value being read.
  if (tags.size() != second.GetPreferenceTags().size()) return true;
  return std::any_of(tags.begin(), tags.end(), [&](const std::u16string& tag) {
    return first.GetPreference(tag) != second.GetPreference(tag);
  });
}

}  // namespace pellam::framework
