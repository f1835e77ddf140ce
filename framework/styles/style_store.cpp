/*
 * Moves translation style records between COM preferences objects and per-engine registry keys.
 * Each public call first turns the preferences into a list of (object, engine title) targets: a
 * direct engine gives one under the caller's title, a composite gives one for each leg its list
 * accepts. Every target is then loaded, saved or deleted on its own through an in-memory stream.
 * Saving and loading use different leg lists, so a composite can load a leg it never writes.
 * Failures inside are raised as exceptions and become an HRESULT, a false or an unchanged object
 * at the public functions.
 */
#include "framework/styles/style_store.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/prefs/product_key.h"
#include "common/prefs/registry_interface_on_key.h"
#include "common/style/preferences_accessor.h"
#include "common/style/style_record.h"
#include "framework/styles/file_time_text.h"
#include "framework/styles/style_engine_titles.h"
#include "interfaces/composite_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_ptr.h"
#include "platform/storage/memory_stream.h"
#include "platform/sys/time.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

// Composite pairs whose chain has an English to Japanese leg, and those with
// a Japanese to English leg: they list that leg's styles.
constexpr std::array<std::string_view, 9> kViaEnglishToJapanese = {
    "[English/Korean]",      "[English/ChineseS]", "[English/ChineseT]",
    "[French/Japanese]",     "[German/Japanese]",  "[Italian/Japanese]",
    "[Portuguese/Japanese]", "[Spanish/Japanese]", "[Russian/Japanese]"};
constexpr std::array<std::string_view, 9> kViaJapaneseToEnglish = {
    "[Korean/English]",      "[ChineseS/English]", "[ChineseT/English]",
    "[Japanese/French]",     "[Japanese/German]",  "[Japanese/Italian]",
    "[Japanese/Portuguese]", "[Japanese/Spanish]", "[Japanese/Russian]"};

// The pairs a composite leg is loaded for, by the leg's side.
constexpr std::array<std::string_view, 11> kLoadedInputLegs = {
    "English to Japanese",  "Japanese to English",   "Japanese to ChineseS", "Japanese to ChineseT",
    "ChineseS to Japanese", "ChineseT to Japanese",  "French to English",    "German to English",
    "Italian to English",   "Portuguese to English", "Spanish to English"};
// The last five pairs are the input list's turned round: "French to English" is accepted only as
// an input leg, "English to French" only as an output leg. "Korean to Japanese" and "Japanese to
// Russian" are in neither list, so such legs are not loaded.
constexpr std::array<std::string_view, 11> kLoadedOutputLegs = {
    "English to Japanese",  "Japanese to English",   "Japanese to ChineseS", "Japanese to ChineseT",
    "ChineseS to Japanese", "ChineseT to Japanese",  "English to French",    "English to German",
    "English to Italian",   "English to Portuguese", "English to Spanish"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Opens and never creates, so listing, reading or deleting styles cannot leave an empty engine key
// behind. Only the save path uses RegKey::Create.
std::optional<RegKey> OpenEngineKey(HKEY parent, std::string_view title, REGSAM access) {
  return RegKey::Open(parent, ToUtf16(title), access);
}

// Where `prefs` is stored: (preferences, engine title) for each record.
std::vector<std::pair<ComPtr<IUnknown>, std::string>> SaveTargets(IUnknown* prefs,
                                                                  std::string_view title) {
  std::vector<std::pair<ComPtr<IUnknown>, std::string>> targets;
  // For a composite the caller's title is ignored and each kept leg goes under its own engine's
  // title. "ChineseS to Japanese" with "Japanese to English" gives one target, the second leg; the
  // Chinese leg is not written here although LoadTargets reads it.
  if (auto legs = CompositeLegsOf(prefs)) {
    for (CompositeLeg& leg : *legs) {
      if (leg.pair == "English to Japanese" || leg.pair == "Japanese to English") {
        targets.emplace_back(ComPtr<IUnknown>(leg.prefs.Get()),
                             std::string(StyleEngineTitle(leg.pair)));
      }
    }
  } else {
    targets.emplace_back(ComPtr<IUnknown>(prefs), std::string(title));
  }
  return targets;
}

// Where LoadEnginePrefs reads `prefs` from: (preferences, engine title)
// for each record.
std::vector<std::pair<ComPtr<IUnknown>, std::string>> LoadTargets(IUnknown* prefs,
                                                                  std::string_view title) {
  std::vector<std::pair<ComPtr<IUnknown>, std::string>> targets;
  if (auto legs = CompositeLegsOf(prefs)) {
    // The position decides which list applies: CompositeLegsOf puts the input leg at 0 and the
    // output leg at 1. Both legs can qualify, giving two targets, input first.
    const CompositeLeg& input = (*legs)[0];
    const CompositeLeg& output = (*legs)[1];
    if (Contains(kLoadedInputLegs, input.pair)) {
      targets.emplace_back(ComPtr<IUnknown>(input.prefs.Get()),
                           std::string(StyleEngineTitle(input.pair)));
    }
    if (Contains(kLoadedOutputLegs, output.pair)) {
      targets.emplace_back(ComPtr<IUnknown>(output.prefs.Get()),
                           std::string(StyleEngineTitle(output.pair)));
    }
  } else {
    targets.emplace_back(ComPtr<IUnknown>(prefs), std::string(title));
  }
  return targets;
}

// Sets both stamps of `prefs` to the last-write time of the product key,
// when there is one and `prefs` has the preferences interfaces.
void StampWithProductTime(IUnknown* prefs) {
  std::optional<RegKey> product = RegKey::Open(HKEY_LOCAL_MACHINE, kProductKey, KEY_READ);
  if (!product) return;
  FILETIME written{};
  // Only the last-write time is asked for; the counts and sizes are passed as null.
  if (RegQueryInfoKey(product->get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, &written) != ERROR_SUCCESS) {
    return;
  }
  ComPtr<IDispatch> dispatch;
  if (FAILED(prefs->QueryInterface(IDispatch::kIid,
                                   reinterpret_cast<void**>(dispatch.GetAddressOf())))) {
    return;
  }
  PreferencesAccessor accessor(dispatch.Get());
  const std::u16string text = ToUtf16(FileTimeToString(written));
  accessor.SetPreference(kCreatedStamp, text);
  accessor.SetPreference(kLastSavedStamp, text);
}

void StampNow(IUnknown* prefs) {
  ComPtr<IDispatch> dispatch;
  if (FAILED(prefs->QueryInterface(IDispatch::kIid,
                                   reinterpret_cast<void**>(dispatch.GetAddressOf())))) {
    return;
  }
  PreferencesAccessor accessor(dispatch.Get());
  const std::u16string now = ToUtf16(FileTimeToString(FileTimeFromTicks(FileTimeNowTicks())));
  // An existing creation stamp is kept, so only the first stamped save sets it. Both stamps then
  // hold the same text, as `now` is taken once; later saves move only the last-save stamp.
  if (accessor.GetPreferenceNoThrow(kCreatedStamp).empty()) {
    accessor.SetPreference(kCreatedStamp, now);
  }
  accessor.SetPreference(kLastSavedStamp, now);
}

// Brings registry statuses into the HRESULT range: ERROR_ACCESS_DENIED (5) becomes 0x80070005.
HRESULT FromStatus(LSTATUS status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace

std::optional<std::array<CompositeLeg, 2>> CompositeLegsOf(IUnknown* prefs) {
  ComPtr<ICompositeTranslationPreferences> composite;
  if (!prefs ||
      FAILED(prefs->QueryInterface(ICompositeTranslationPreferences::kIid,
                                   reinterpret_cast<void**>(composite.GetAddressOf()))) ||
      !composite) {
    return std::nullopt;
  }
  // From here the object is known to be composite, so a failing getter is raised and not answered
  // with nullopt. Callers take nullopt to mean a direct engine and would store the whole object
  // under the caller's title.
  std::array<CompositeLeg, 2> legs;
  Bstr input_pair, output_pair;
  ThrowIfFailed(composite->get_InputEnginePrefsObject(legs[0].prefs.GetAddressOf()));
  ThrowIfFailed(composite->get_InputEngineLanguagePair(input_pair.Receive()));
  ThrowIfFailed(composite->get_OutputEnginePrefsObject(legs[1].prefs.GetAddressOf()));
  ThrowIfFailed(composite->get_OutputEngineLanguagePair(output_pair.Receive()));
  legs[0].pair = ToUtf8(input_pair.view());
  legs[1].pair = ToUtf8(output_pair.view());
  return legs;
}

int CompareStyleIds(std::string_view a, std::string_view b) {
  return CompareIgnoreCase(ToUtf16(a), ToUtf16(b));
}

std::vector<std::string> ReadEngineStyleNames(HKEY parent, std::string_view title) {
  if (parent == nullptr) return {};
  // Declared outside the try so that a failure while opening or enumerating answers an empty list.
  // A missing key is different: it answers the default style alone.
  std::vector<std::string> names;
  try {
    std::optional<RegKey> key = OpenEngineKey(parent, title, KEY_READ);
    if (!key) return {""};
    names = RegistryInterfaceOnKey(std::move(*key)).EnumValueNames();
    // The default style is taken out before sorting and put back in front, so it is listed once
    // whether or not it has a record. Values "b", "" and "A" come out as "", "A", "b".
    const auto unnamed = std::find(names.begin(), names.end(), "");
    if (unnamed != names.end()) names.erase(unnamed);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareStyleIds(a, b) < 0; });
    names.insert(names.begin(), "");
  } catch (...) {
  }
  return names;
}

std::vector<std::string> GetEngineStyleNames(HKEY parent, std::string_view title) {
  if (parent == nullptr) return {};
  if (!title.starts_with(kCompositeEngineTitle)) return ReadEngineStyleNames(parent, title);
  // What follows the composite title is the bracketed pair, compared whole and case-sensitively.
  // "[Japanese/French]" selects the Japanese to English engine; "[Korean/Japanese]" is in neither
  // list and falls through to the default style alone.
  const std::string_view suffix = title.substr(kCompositeEngineTitle.size());
  if (Contains(kViaEnglishToJapanese, suffix)) {
    return ReadEngineStyleNames(parent, kEnglishToJapaneseTitle);
  }
  if (Contains(kViaJapaneseToEnglish, suffix)) {
    return ReadEngineStyleNames(parent, kJapaneseToEnglishTitle);
  }
  return {""};
}

std::optional<std::vector<BYTE>> ReadStyleRecord(HKEY parent, std::string_view title,
                                                 std::string_view style) {
  if (parent == nullptr) return std::nullopt;
  try {
    if (std::optional<RegKey> key = OpenEngineKey(parent, title, KEY_READ)) {
      // A record longer than any an engine takes is left unread: reading
      // and handing it over alone would hold the caller for long.
      DWORD size = 0;
      // Passing no data buffer asks for the size only, so nothing is copied before the limit is
      // checked. Exactly kMaxBytes is still read, one byte more is not. A missing value fails the
      // query and ends in nullopt.
      if (RegQueryValueEx(key->get(), ToUtf16(style).c_str(), nullptr, nullptr, nullptr, &size) ==
              ERROR_SUCCESS &&
          size <= StyleRecord::kMaxBytes) {
        return RegistryInterfaceOnKey(std::move(*key)).GetBinary(style);
      }
    }
  } catch (...) {
  }
  return std::nullopt;
}

bool LoadEnginePrefsFromKey(IUnknown* prefs, HKEY parent, std::string_view title,
                            std::string_view style) noexcept {
  if (prefs == nullptr || parent == nullptr) return false;
  bool loaded = false;
  try {
    if (std::optional<std::vector<BYTE>> record = ReadStyleRecord(parent, title, style)) {
      ComPtr<IStream> stream;
      ComPtr<IPersistStream> persist;
      // The steps are chained so that Load is called only with a stream that holds the record and
      // on an object that supports IPersistStream. A failure at any step leaves `loaded` false.
      loaded = SUCCEEDED(CreateMemoryStream(*record, stream.GetAddressOf())) &&
               SUCCEEDED(prefs->QueryInterface(IPersistStream::kIid,
                                               reinterpret_cast<void**>(persist.GetAddressOf()))) &&
               SUCCEEDED(persist->Load(stream.Get()));
    }
    // Missing, oversized and refused records all end here. The stamping has no say in the answer:
    // an exception from it is swallowed and false is still returned.
    if (!loaded) StampWithProductTime(prefs);
  } catch (...) {
  }
  return loaded;
}

void LoadEnginePrefs(IUnknown* prefs, HKEY parent, std::string_view title, std::string_view style) {
  if (prefs == nullptr) return;
  try {
    // Targets are independent: a leg without a record is stamped and the next one is still loaded.
    // A leg that LoadTargets leaves out is not touched at all, not even stamped. If the legs
    // cannot be read, the catch below leaves everything as it was.
    for (const auto& [target, target_title] : LoadTargets(prefs, title)) {
      LoadEnginePrefsFromKey(target.Get(), parent, target_title, style);
    }
  } catch (...) {
  }
}

std::vector<std::string> StyleRecordTitles(IUnknown* prefs, std::string_view title) {
  std::vector<std::string> titles;
  // Built on LoadTargets so the titles match what LoadEnginePrefs reads, in the same order. Null
  // preferences count as a direct engine and give back `title`.
  for (auto& target : LoadTargets(prefs, title)) titles.push_back(std::move(target.second));
  return titles;
}

std::vector<BYTE> SaveStyleRecord(IUnknown* prefs) {
  if (prefs == nullptr) throw HresultException(E_POINTER);
  ComPtr<IPersistStream> persist;
  ThrowIfFailed(prefs->QueryInterface(IPersistStream::kIid,
                                      reinterpret_cast<void**>(persist.GetAddressOf())));
  ComPtr<IStream> stream;
  ThrowIfFailed(CreateMemoryStream(stream.GetAddressOf()));
  // FALSE leaves the object's dirty flag set, because at this point the bytes are only in memory
  // and the registry write can still fail.
  ThrowIfFailed(persist->Save(stream.Get(), FALSE));
  // The stream's content is what Save wrote: no tail of a larger block.
  std::vector<BYTE> record;
  ThrowIfFailed(ReadStreamBytes(stream.Get(), &record));
  return record;
}

void SaveEnginePrefsToKey(IUnknown* prefs, HKEY parent, std::string_view title,
                          std::string_view style, bool stamp) {
  if (prefs == nullptr || parent == nullptr) throw HresultException(E_POINTER);
  // Stamping must come before the record is made, since the stamps are preferences and are stored
  // inside it. They stay on the object even when a later step fails.
  if (stamp) StampNow(prefs);
  // The record is complete before the key is opened or created, so an object that cannot save
  // itself leaves both the old record and the set of engine keys unchanged.
  const std::vector<BYTE> record = SaveStyleRecord(prefs);
  if (record.empty()) throw HresultException(STG_E_WRITEFAULT);

  LSTATUS status = ERROR_SUCCESS;
  std::optional<RegKey> key = RegKey::Create(parent, ToUtf16(title), KEY_ALL_ACCESS, &status);
  if (!key) throw HresultException(HRESULT_FROM_WIN32(status));
  RegistryInterfaceOnKey engine(std::move(*key));
  ThrowIfFailed(FromStatus(engine.SetBinary(style, record)));
  // What was stored is read back: a record that did not arrive whole must
  // not be reported as saved.
  if (engine.GetBinary(style) != record) throw HresultException(STG_E_WRITEFAULT);
}

HRESULT SaveEnginePrefs(IUnknown* prefs, HKEY parent, std::string_view title,
                        std::string_view style, bool stamp) noexcept {
  return GuardComCall({}, [&] {
    if (prefs == nullptr || parent == nullptr) return E_POINTER;
    // The first failing target ends the loop by an exception. With two legs, the first may by then
    // already hold its new record.
    for (const auto& [target, target_title] : SaveTargets(prefs, title)) {
      SaveEnginePrefsToKey(target.Get(), parent, target_title, style, stamp);
    }
    return S_OK;
  });
}

HRESULT DeleteEnginePrefs(HKEY parent, std::string_view title, std::string_view style) noexcept {
  return GuardComCall({}, [&] {
    if (parent == nullptr) return E_POINTER;
    // `title` is used as it stands and must name a direct engine; composites have to be split into
    // their legs first, as RenameEnginePrefs does. A missing key means there is nothing to delete.
    std::optional<RegKey> key = OpenEngineKey(parent, title, KEY_ALL_ACCESS);
    if (!key) return S_OK;
    const LSTATUS status = RegistryInterfaceOnKey(std::move(*key)).DeleteValue(style);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
  });
}

HRESULT RenameEnginePrefs(IUnknown* prefs, HKEY parent, std::string_view title,
                          std::string_view old_style, std::string_view new_style) noexcept {
  return GuardComCall({}, [&] {
    if (prefs == nullptr || parent == nullptr) return E_POINTER;
    // One list serves both loops, so an old record is deleted only under an engine title where the
    // new one was stored.
    const auto targets = SaveTargets(prefs, title);
    for (const auto& [target, target_title] : targets) {
      // Saved without stamping: a rename keeps the last-save time the preferences carry.
      SaveEnginePrefsToKey(target.Get(), parent, target_title, new_style, false);
    }
    // For ids such as "a" and "A" the loop above has just rewritten the one shared value, and
    // deleting the old id would remove it.
    if (CompareStyleIds(old_style, new_style) == 0) return S_OK;
    // Runs only after every target is saved. If a deletion fails, the new records remain beside
    // the old ones not yet deleted.
    for (const auto& [target, target_title] : targets) {
      ThrowIfFailed(DeleteEnginePrefs(parent, target_title, old_style));
    }
    return S_OK;
  });
}

}  // namespace pellam::framework
