/*
 * Stores the preinstalled styles described by INI files as per-user registry records, for several
 * families of engines. RunStyleInitialisers starts the families one after another, and each first
 * tests a marker in the registry to see whether its work is done. A family then passes style names
 * and a callback for dictionary entries to RebuildPair, which takes default preferences from the
 * engine, merges the entries in and hands the result to SaveStyle. SaveStyle keeps a fingerprint
 * beside each record it writes, and a later run replaces a record only while the two still agree.
 */
#include "styles/transfer/style_initialisers.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/paths/user_data_paths.h"
#include "common/prefs/translation_engine_prefs_file.h"
#include "common/style/preferences_accessor.h"
#include "framework/styles/style_store.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/fs/ini_file.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::styles {
namespace {

constexpr DWORD kAnyServer = 0x17;  // in-process server and handler, local and remote server
constexpr std::size_t kMaxPackUnits = 255;
constexpr char16_t kPreinstalledKey[] = u"Preinstalled";

// How a style's INI dictionaries join the engine's default list.
enum class Merge {
  kBeforeEngineDictionaries,  // English and Japanese
  kKinds,                     // European
  kKindsWithLearning,         // Japanese and Chinese
};

// `prog_id` is a bare pointer, so its string must outlive the Engine. `code` is used in two ways:
// English and Japanese append it to the pack name to form a section, the other families put it
// before "_1", "_2" and so on to form an entry name.
struct Engine {
  const char16_t* prog_id;
  std::string title;
  std::string code;  // the INI's direction code or section suffix
};

// Formats must use long conversions, because both arguments are long. A format with a single
// conversion ignores `b`, and text beyond 63 characters is cut.
std::string Format(const char* format, long a, long b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The style names of a section: Name1, Name2, ... up to the first empty one.
std::vector<std::string> ReadNames(const IniFile& ini, std::string_view section) {
  std::vector<std::string> names;
  for (long n = 1;; ++n) {
    std::string name = ini.Get(section, Format("Name%ld", n));
    // A gap ends the list: with Name1 and Name3 but no Name2, only Name1 is read.
    if (name.empty()) return names;
    names.push_back(std::move(name));
  }
}

// Entries key(m) for m = 1, 2, ... up to the first empty one, as references.
std::vector<std::u16string> ReadEntries(const IniFile& ini, std::string_view section,
                                        const std::function<std::string(long)>& key) {
  std::vector<std::u16string> entries;
  for (long m = 1;; ++m) {
    const std::string value = ini.Get(section, key(m));
    if (value.empty()) return entries;
    std::u16string entry = ToUtf16(value);
    if (!entry.starts_with(u"file:///")) entry = u"file:///" + entry;
    entries.push_back(std::move(entry));
  }
}

// FNV-1a over a record: the fingerprint of what an initialiser stored.
std::uint64_t Fingerprint(const std::vector<BYTE>& record) {
  // These values are compared with ones stored by earlier runs. A change to the calculation would
  // make untouched records look changed by the user, and they would no longer be replaced.
  std::uint64_t hash = 14695981039346656037ull;
  for (BYTE byte : record) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// This key serves twice: it holds the display names by style id, and its mere existence marks a
// family as done.
std::u16string NameKeyOf(const std::string& title) {
  return std::u16string(kTranslationEnginePrefsKey) + u"\\" + ToUtf16(title) + u"\\Name";
}

// A key that cannot be opened for reading counts as absent.
bool KeyExists(const std::u16string& path) {
  return RegKey::Open(HKEY_CURRENT_USER, path, KEY_READ).has_value();
}

void MergeDictionaries(PreferencesAccessor& style, const std::vector<std::u16string>& entries,
                       Merge merge) {
  std::vector<std::u16string> list = style.ReadNumberedList(kDictionaryPrefix);
  if (merge == Merge::kBeforeEngineDictionaries) {
    auto at = list.begin();
    // The INI entries go in front of the first technical or system dictionary. With U, T, S in the
    // list, where T is technical and S system, adding X and Y gives U, X, Y, T, S. Without either
    // kind they go to the end.
    while (at != list.end() && !style.IsTechnicalDictionaryName(*at) &&
           !style.IsSystemDictionaryName(*at)) {
      ++at;
    }
    list.insert(at, entries.begin(), entries.end());
    style.SetDictionaryList(list);
    return;
  }
  std::vector<std::u16string> merged;
  std::u16string learning;
  // Entries of the three known kinds keep their INI order. Anything else is taken as the learning
  // entry; if there are several, the last one wins, and kKinds leaves it unused.
  for (const std::u16string& entry : entries) {
    if (style.IsUserDictionaryName(entry) || style.IsTechnicalDictionaryName(entry) ||
        style.IsTMADictionaryName(entry)) {
      merged.push_back(entry);
    } else {
      learning = entry;
    }
  }
  // Of the engine's own list only the first system dictionary survives, placed after the INI
  // entries; its other defaults are dropped.
  for (const std::u16string& entry : list) {
    if (style.IsSystemDictionaryName(entry)) {
      merged.push_back(entry);
      break;
    }
  }
  style.SetDictionaryList(merged);
  if (merge == Merge::kKindsWithLearning) style.SetPreference(u"UseLearningFolder", learning);
}

// Stores one style unless a record the user changed is in its place.
void SaveStyle(std::size_t index, const std::string& name, const std::string& title,
               IDispatch* prefs) {
  // The first style has an empty id, the second "01", the third "02". The record, its fingerprint
  // and its name all use this id.
  const std::string id = index == 0 ? std::string() : Format("%02ld", static_cast<long>(index));
  const TranslationEnginePrefsFile store(KEY_ALL_ACCESS);
  const std::u16string fingerprints = std::u16string(kTranslationEnginePrefsKey) + u"\\" +
                                      ToUtf16(title) + u"\\" + kPreinstalledKey;
  // A missing record is written. An existing one is replaced only if its fingerprint was stored
  // and still matches; a record without a fingerprint is left alone, as it was not stored by this
  // code.
  if (const auto existing = framework::ReadStyleRecord(store.key(), title, id)) {
    const std::optional<RegKey> kept = RegKey::Open(HKEY_CURRENT_USER, fingerprints, KEY_READ);
    const std::optional<std::uint64_t> written = kept ? kept->ReadQword(ToUtf16(id)) : std::nullopt;
    if (!written || *written != Fingerprint(*existing)) return;  // the user's own
  }
  ThrowIfFailed(framework::SaveEnginePrefs(prefs, store.key(), title, id, false));
  // The record is read back so that the fingerprint covers the bytes as stored, which are what the
  // next run will read and compare.
  const auto stored = framework::ReadStyleRecord(store.key(), title, id);
  std::optional<RegKey> kept = RegKey::Create(HKEY_CURRENT_USER, fingerprints);
  if (!stored || !kept) throw HresultException(E_FAIL);
  // Without a fingerprint a later run would take this record for the user's own, so a failure here
  // is an error, while a failure to write the name below is ignored.
  if (kept->WriteQword(ToUtf16(id), Fingerprint(*stored)) != ERROR_SUCCESS) {
    throw HresultException(E_FAIL);
  }
  if (std::optional<RegKey> names = RegKey::Create(HKEY_CURRENT_USER, NameKeyOf(title))) {
    (void)names->WriteString(ToUtf16(id), ToUtf16(name));
  }
}

// Every style of one engine; false when the engine cannot be had or (with
// `strict`) a style cannot be stored.
bool RebuildPair(const Engine& engine, const std::vector<std::string>& names,
                 const std::function<std::vector<std::u16string>(std::size_t)>& entries_of,
                 Merge merge, bool strict) {
  try {
    CLSID clsid{};
    ThrowIfFailed(CLSIDFromProgID(engine.prog_id, &clsid));
    ComPtr<ITranslationEngine3> object;
    ThrowIfFailed(CoCreateInstance(clsid, nullptr, kAnyServer, ITranslationEngine3::kIid,
                                   reinterpret_cast<void**>(object.GetAddressOf())));
    if (!object) throw HresultException(E_OUTOFMEMORY);
    for (std::size_t index = 0; index < names.size(); ++index) {
      // Each style has its own guard. Without `strict` a failing style is skipped and the next one
      // tried; with it the exception reaches the outer handler and the answer is false.
      try {
        ComPtr<IDispatch> prefs;
        // Asked for anew for each style, so that every merge starts from the engine's defaults and
        // not from the previous style's list.
        ThrowIfFailed(object->GetDefaultPreferences(prefs.GetAddressOf()));
        if (!prefs) throw HresultException(E_OUTOFMEMORY);
        PreferencesAccessor style(prefs.Get());
        const std::vector<std::u16string> entries = entries_of(index);
        // With no entries the engine's default list stays whole; a merge by kinds would cut it
        // down to one system dictionary.
        if (!entries.empty()) MergeDictionaries(style, entries, merge);
        SaveStyle(index, names[index], engine.title, prefs.Get());
      } catch (...) {
        if (strict) throw;
      }
    }
    // Done: the family's check finds the name key even when every style was
    // the user's own.
    return RegKey::Create(HKEY_CURRENT_USER, NameKeyOf(engine.title)).has_value();
  } catch (...) {
    return false;
  }
}

std::u16string ReadPack(HKEY root, std::u16string_view key) {
  const std::optional<RegKey> opened = RegKey::Open(root, key, KEY_READ);
  std::optional<std::u16string> value = opened ? opened->ReadString(u"TDPack") : std::nullopt;
  // A missing key, a missing value and an overlong value all give an empty string, so callers
  // cannot tell them apart.
  if (!value || value->size() > kMaxPackUnits) return {};
  return *value;
}

void RunEnglishJapanese(const std::filesystem::path& folder) {
  const std::u16string installed = ReadPack(HKEY_LOCAL_MACHINE, kProductInfoKey);
  // Equal packs mean the work is done. That includes both being empty, so nothing runs when no
  // pack is installed.
  if (installed == ReadPack(HKEY_CURRENT_USER, kTranslationEnginePrefsKey)) return;
  const IniFile ini = IniFile::Load(folder / "TranslationStyleManager.ini");
  const std::string pack = ToUtf8(installed);
  // The pack's name is itself the section that lists the styles; the dictionaries lie in that name
  // followed by the engine's code.
  const std::vector<std::string> names = ReadNames(ini, pack);
  if (names.empty()) return;  // no styles read: the pack is not recorded
  const Engine engines[] = {{u"P21EJTranslationEngine.TranslationEngine",
                             "Pellam2020 E to J Translation Engine 17.0", "_Dictionary_EJ"},
                            {u"P21JETranslationEngine.TranslationEngine",
                             "Pellam2020 J to E Translation Engine 17.0", "_Dictionary_JE"}};
  for (const Engine& engine : engines) {
    const auto entries = [&](std::size_t index) {
      // INI numbering starts at 1: index 0 reads Dict1_1, Dict1_2 and so on.
      const long n = static_cast<long>(index) + 1;
      return ReadEntries(ini, pack + engine.code,
                         [n](long m) { return Format("Dict%ld_%ld", n, m); });
    };
    // Leaving here keeps the pack unrecorded, so the next run tries both engines again. Records
    // already stored by this run still match their fingerprints and are simply written again.
    if (!RebuildPair(engine, names, entries, Merge::kBeforeEngineDictionaries, true)) return;
  }
  std::optional<RegKey> user = RegKey::Create(HKEY_CURRENT_USER, kTranslationEnginePrefsKey);
  if (user) (void)user->WriteString(u"TDPack", installed);
}

// The Japanese-Chinese and European families: styles of "Style<nn>".
void RunOnce(const IniFile& ini, const std::vector<Engine>& engines, Merge merge) {
  const std::vector<std::string> names = ReadNames(ini, "Styles");
  if (names.empty()) return;
  for (const Engine& engine : engines) {
    const auto entries = [&](std::size_t index) {
      // The first style reads section "Style01", with entries such as "CsJ_1" and "CsJ_2" for the
      // engine whose code is "CsJ".
      std::vector<std::u16string> list =
          ReadEntries(ini, Format("Style%02ld", static_cast<long>(index) + 1),
                      [&](long m) { return engine.code + Format("_%ld", m); });
      if (merge == Merge::kKindsWithLearning) {
        std::string code = engine.code;
        // The cast matters because tolower is undefined for negative values other than EOF, which
        // a plain char can hold.
        for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        list.push_back(u"file:///_PellamUser.zdm" + ToUtf16(code));
      }
      return list;
    };
    // The first engine that cannot be had ends the family, and the engines after it in the list
    // are not tried.
    if (!RebuildPair(engine, names, entries, merge, false)) return;
  }
}

void RunJapaneseChinese(const std::filesystem::path& folder) {
  // The key tested belongs to the last engine of the list below, so a run that stopped at an
  // earlier engine is tried again. Reordering the list would break this.
  if (KeyExists(NameKeyOf("Pellam2020 J to Ct Translation Engine 11.0"))) return;
  RunOnce(IniFile::Load(folder / "TranslationStyleManagerJxC.ini"),
          {{u"P21CsJTranslationEngine.TranslationEngine",
            "Pellam2020 Cs to J Translation Engine 11.0", "CsJ"},
           {u"P21JCsTranslationEngine.TranslationEngine",
            "Pellam2020 J to Cs Translation Engine 11.0", "JCs"},
           {u"P21CtJTranslationEngine.TranslationEngine",
            "Pellam2020 Ct to J Translation Engine 11.0", "CtJ"},
           {u"P21JCtTranslationEngine.TranslationEngine",
            "Pellam2020 J to Ct Translation Engine 11.0", "JCt"}},
          Merge::kKindsWithLearning);
}

void RunEuropean(const std::filesystem::path& folder, char letter) {
  const std::string to = std::string("E to ") + letter;
  const std::string from = std::string(1, letter) + " to E";
  const std::string english_title = "Pellam2020 " + to + " Translation Engine 4.0";
  if (KeyExists(NameKeyOf(english_title))) return;
  // Engine keeps only a pointer to the id, so both strings are named locals that live until
  // RunOnce returns. For 'F' they begin with "P21EF" and "P21FE", and the codes are "EF" and "FE".
  const std::u16string to_id =
      u"P21E" + ToUtf16(std::string(1, letter)) + u"TranslationEngine.TranslationEngine";
  const std::u16string from_id =
      u"P21" + ToUtf16(std::string(1, letter)) + u"ETranslationEngine.TranslationEngine";
  RunOnce(IniFile::Load(folder / "TranslationStyleManagerVelder.ini"),
          {{to_id.c_str(), english_title, std::string("E") + letter},
           {from_id.c_str(), "Pellam2020 " + from + " Translation Engine 4.0",
            std::string(1, letter) + "E"}},
          Merge::kKinds);
}

}  // namespace

// Nothing is thrown or reported to the caller. Each family, and each European letter, has its own
// guard, so a failure in one does not keep the others from running.
void RunStyleInitialisers(const std::filesystem::path& ini_folder) noexcept {
  try {
    RunEnglishJapanese(ini_folder);
  } catch (...) {
  }
  try {
    RunJapaneseChinese(ini_folder);
  } catch (...) {
  }
  for (char letter : {'F', 'G', 'I', 'P', 'S'}) {
    try {
      RunEuropean(ini_folder, letter);
    } catch (...) {
    }
  }
}

}  // namespace pellam::styles
