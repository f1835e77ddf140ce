// The styles of the current language pair in memory. A style is one named
// set of an engine's translation preferences, stored as a record under the
// engine's title in the per-user style store; its identifier is the name of
// that record (the empty identifier is the pair's default style).
// PreferencesData is one style: its identifier, its engine preferences
// object (loaded with the record) and its four descriptive values;
// EnginePrefsMap holds the pair's styles by identifier.
//
// Identifiers are narrow (UTF-8). The map orders them by their bytes;
// lookups compare them as the registry compares value names
// (CompareStyleIds), so a case variant, full-width letters included, finds
// the one style the store holds under that name.
//
// Threading: the user-interface thread, which calls the engine's objects.
// Not guaranteed: that the map still matches the store (another program may
// have saved since the last load; the owner reloads on the store's watch).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::styles {

class PreferencesData {
 public:
  // Reads the descriptive values; any failure leaves the rest empty or 0.
  PreferencesData(std::string id, ComPtr<IDispatch> preferences);
  virtual ~PreferencesData() = default;
  PreferencesData(const PreferencesData&) = delete;
  PreferencesData& operator=(const PreferencesData&) = delete;

  const std::string& id() const { return id_; }
  const std::string& comments() const { return comments_; }
  const std::string& author() const { return author_; }
  // FILETIME ticks; 0 when missing or unreadable.
  std::int64_t created() const { return created_; }
  std::int64_t last_saved() const { return last_saved_; }
  IDispatch* preferences() const { return preferences_.Get(); }

  // The text of a list column: "OptionName" the identifier,
  // "PreferencesAuthor", "PreferencesComments", the two time stamps in the
  // locale's date and time (empty for 0); empty for any other key.
  std::string FieldText(std::string_view key) const;

 private:
  std::string id_;
  std::string comments_;
  std::string author_;
  std::int64_t created_ = 0;
  std::int64_t last_saved_ = 0;
  ComPtr<IDispatch> preferences_;
};

// A FILETIME tick count as the locale's local date and time; empty for 0.
std::string FileTimeText(std::int64_t ticks);

class EnginePrefsMap {
 public:
  EnginePrefsMap() = default;
  EnginePrefsMap(const EnginePrefsMap&) = delete;
  EnginePrefsMap& operator=(const EnginePrefsMap&) = delete;

  // Loads every style stored under the engine's title: a fresh default
  // preferences object of `engine` per style, with its record loaded. False
  // when a step fails; the styles loaded before the failure stay.
  bool Load(IDispatch* engine, std::string_view title);
  // Lists the identifiers stored under the title, without their
  // preferences (every entry's preferences are null), so that a window can
  // show the names before the engine runs. Never throws.
  void ListStored(std::string_view title);
  void Clear() { styles_.clear(); }

  std::size_t count() const { return styles_.size(); }
  // The identifier at `index` in map order; empty when out of range.
  std::string IdAt(std::size_t index) const;
  PreferencesData* DataAt(std::size_t index) const;
  // The style the registry takes `id` for; null when none.
  PreferencesData* Find(std::string_view id) const;
  IDispatch* FindPreferences(std::string_view id) const;

 private:
  std::map<std::string, std::unique_ptr<PreferencesData>> styles_;
};

}  // namespace pellam::styles
