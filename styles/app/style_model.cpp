/*
 * Reads styles from the per-user store into a map that owns them, either in full through an engine
 * (Load) or by name only (ListStored). Descriptive values are copied out of the preferences object
 * once, on construction, so later changes to that object do not show in FieldText. Pointers handed
 * out by the lookups are borrowed and end when the map is cleared or listed again.
 */
#include "styles/app/style_model.h"

#include <ctime>
#include <iterator>

#include "common/prefs/translation_engine_prefs_file.h"
#include "common/style/preferences_accessor.h"
#include "framework/styles/file_time_text.h"
#include "framework/styles/style_store.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"

namespace pellam::styles {
namespace {

// FILETIME ticks (100 ns since 1601) at the Unix epoch.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;
constexpr std::int64_t kTicksPerSecond = 10000000;

}  // namespace

std::string FileTimeText(std::int64_t ticks) {
  // Zero means no time; without this test it would be shown as a date in 1601.
  if (ticks == 0) return {};
  // Fractions of a second are dropped: 116444736010000000 ticks, 10000000 past the epoch, give
  // second 1.
  const std::time_t seconds = static_cast<std::time_t>((ticks - kUnixEpochTicks) / kTicksPerSecond);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return {};
  char buffer[128];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%c", &local);
  return std::string(buffer, length);
}

PreferencesData::PreferencesData(std::string id, ComPtr<IDispatch> preferences)
    : id_(std::move(id)), preferences_(std::move(preferences)) {
  // Uses the member because the parameter has already been moved from. It is null for styles made
  // by ListStored.
  const PreferencesAccessor style(preferences_.Get());
  comments_ = style.GetPreferenceA("PreferencesComments");
  author_ = style.GetPreferenceA("PreferencesAuthor");
  created_ = framework::StringToFileTime(style.GetPreferenceA("PreferencesCreateDTM"));
  last_saved_ = framework::StringToFileTime(style.GetPreferenceA("PreferencesLastSaveDTM"));
}

std::string PreferencesData::FieldText(std::string_view key) const {
  if (key == "OptionName") return id_;
  if (key == "PreferencesAuthor") return author_;
  if (key == "PreferencesComments") return comments_;
  if (key == "PreferencesCreateDTM") return FileTimeText(created_);
  if (key == "PreferencesLastSaveDTM") return FileTimeText(last_saved_);
  return {};
}

// Adds to what the map holds. emplace keeps an existing entry, so names listed earlier with null
// preferences must be cleared first or they stay that way.
bool EnginePrefsMap::Load(IDispatch* engine_object, std::string_view title) {
  try {
    ComPtr<ITranslationEngine3> engine;
    if (engine_object) {
      engine_object->QueryInterface(IID_ITranslationEngine3,
                                    reinterpret_cast<void**>(engine.GetAddressOf()));
    }
    // Covers both a null engine object and one without the interface; the catch below turns it
    // into false.
    if (!engine) throw HresultException(E_NOINTERFACE);
    const TranslationEnginePrefsFile store;
    for (const std::string& id : framework::GetEngineStyleNames(store.key(), title)) {
      ComPtr<IDispatch> prefs;
      // Each style needs an object of its own, since the record is loaded into it and the map
      // keeps it.
      ThrowIfFailed(engine->GetDefaultPreferences(prefs.GetAddressOf()));
      if (!prefs) throw HresultException(E_POINTER);
      framework::LoadEnginePrefs(prefs.Get(), store.key(), title, id);
      styles_.emplace(id, std::make_unique<PreferencesData>(id, std::move(prefs)));
    }
    return true;
  } catch (...) {
    return false;
  }
}

void EnginePrefsMap::ListStored(std::string_view title) {
  // Destroys the PreferencesData objects, so anything still pointing at them, such as list rows,
  // must be emptied before.
  styles_.clear();
  try {
    const TranslationEnginePrefsFile store;
    for (const std::string& id : framework::GetEngineStyleNames(store.key(), title)) {
      styles_.emplace(id, std::make_unique<PreferencesData>(id, nullptr));
    }
  } catch (...) {
    // A store that cannot be opened lists nothing.
  }
}

std::string EnginePrefsMap::IdAt(std::size_t index) const {
  const PreferencesData* data = DataAt(index);
  // An empty result is ambiguous, as the default style's identifier is empty too; compare the
  // index with count() to tell them apart.
  return data ? data->id() : std::string();
}

PreferencesData* EnginePrefsMap::DataAt(std::size_t index) const {
  if (index >= styles_.size()) return nullptr;
  // Walks the map from its start, so the cost grows with the index. Order is by bytes: "B" comes
  // before "a".
  return std::next(styles_.begin(), static_cast<std::ptrdiff_t>(index))->second.get();
}

PreferencesData* EnginePrefsMap::Find(std::string_view id) const {
  // A scan rather than the map's own find, which compares bytes and would miss a case variant.
  for (const auto& [key, data] : styles_) {
    if (framework::CompareStyleIds(key, id) == 0) return data.get();
  }
  return nullptr;
}

IDispatch* EnginePrefsMap::FindPreferences(std::string_view id) const {
  const PreferencesData* data = Find(id);
  // Null means either no such style or one listed without its preferences.
  return data ? data->preferences() : nullptr;
}

}  // namespace pellam::styles
