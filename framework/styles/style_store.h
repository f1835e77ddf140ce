// The per-user store of translation styles. Under the shared engine key
// ("CommonPreferences\Translation Engine", the parent passed to every call)
// each engine has a subkey named by its title, holding one REG_BINARY value
// per style: the value name is the style's id (the empty name is the
// engine's default style), the data the preferences object's saved record
// (IPersistStream). A composite engine has no styles of its own: its
// preferences are stored as the records of its English-Japanese legs, and
// it lists the styles of that leg's engine.
//
// Style ids are narrow (UTF-8) and compare as the registry compares value
// names: unit by unit over UTF-16 after upper-casing. Stateless; any thread,
// with preferences objects used by one thread at a time. Not guaranteed:
// atomicity across the two records of a composite style.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/registry/registry.h"

namespace pellam::framework {

inline constexpr std::u16string_view kCreatedStamp = u"PreferencesCreateDTM";
inline constexpr std::u16string_view kLastSavedStamp = u"PreferencesLastSaveDTM";

// One leg of a composite preferences object: its preferences and its pair.
struct CompositeLeg {
  ComPtr<IDispatch> prefs;
  std::string pair;
};
// The two legs, input first; nullopt when `prefs` is not composite (or
// null). Raises the failure of a getter (HresultException).
std::optional<std::array<CompositeLeg, 2>> CompositeLegsOf(IUnknown* prefs);

// <0, 0 or >0, as the registry orders value names.
int CompareStyleIds(std::string_view a, std::string_view b);

// The style ids of `title`, the default "" first, the rest in id order; a
// composite title lists the styles of its English-Japanese leg. Only "" when
// the engine has no key (or the composite pair no such leg); empty for a
// null parent. Never throws.
std::vector<std::string> GetEngineStyleNames(HKEY parent, std::string_view title);
std::vector<std::string> ReadEngineStyleNames(HKEY parent, std::string_view title);

// Loads the style into `prefs` (composite preferences: each leg from its own
// engine's key). A style without a record, or with one the preferences
// refuse or longer than StyleRecord::kMaxBytes (left unread), leaves the
// values as they were, stamped with the product key's last-write time.
// Never throws.
void LoadEnginePrefs(IUnknown* prefs, HKEY parent, std::string_view title, std::string_view style);
// The engine titles whose records LoadEnginePrefs reads for `prefs` (a
// composite: those of its loaded legs). Raises HresultException.
std::vector<std::string> StyleRecordTitles(IUnknown* prefs, std::string_view title);
// The style's record as LoadEnginePrefs reads it: nullopt when there is none
// or it is longer than StyleRecord::kMaxBytes. Never throws.
std::optional<std::vector<BYTE>> ReadStyleRecord(HKEY parent, std::string_view title,
                                                 std::string_view style);
// The same for one direct engine; true when a record was loaded.
bool LoadEnginePrefsFromKey(IUnknown* prefs, HKEY parent, std::string_view title,
                            std::string_view style) noexcept;

// Saves `prefs` as the style's record (composite preferences: the legs whose
// pair is English to Japanese or Japanese to English, each under its
// engine). With `stamp`, sets the last-save time, and the creation time when
// there is none. The record is read back and compared before success is
// answered. Answers S_OK or the first failure; a failed save leaves the old
// record in place.
HRESULT SaveEnginePrefs(IUnknown* prefs, HKEY parent, std::string_view title,
                        std::string_view style, bool stamp) noexcept;
// One direct engine's record; raises HresultException.
// The record `prefs` saves through IPersistStream, exactly the bytes it
// wrote (the dirty flag kept). Raises HresultException: E_NOINTERFACE when
// it cannot save itself so, else the save's failure.
std::vector<BYTE> SaveStyleRecord(IUnknown* prefs);
void SaveEnginePrefsToKey(IUnknown* prefs, HKEY parent, std::string_view title,
                          std::string_view style, bool stamp);

// Deletes the style's record; S_OK also when there was none.
HRESULT DeleteEnginePrefs(HKEY parent, std::string_view title, std::string_view style) noexcept;

// Stores `prefs` under `new_style` and, once that record is saved and
// checked, deletes the records of `old_style`. Ids that the registry takes
// for the same name (they differ in letter case only) name one record,
// which is rewritten and never deleted. On failure the old records stay.
HRESULT RenameEnginePrefs(IUnknown* prefs, HKEY parent, std::string_view title,
                          std::string_view old_style, std::string_view new_style) noexcept;

}  // namespace pellam::framework
