/*
 * Turns registry subkeys into EngineEntry records and orders version texts. ReadEngineEntries
 * splits each subkey's name into engine name and version, then fills the remaining fields from the
 * subkey's values. VersionLess is independent of the registry and compares lists of numbers.
 */
#include "standins/locator/engine_entries.h"

#include <algorithm>

#include "platform/registry/reg_key.h"

namespace pellam::standins {
namespace {

constexpr std::u16string_view kEnginesKey =
    u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines";

std::u16string Text(const RegKey& key, std::u16string_view name) {
  return key.ReadString(name).value_or(u"");
}

// The numbers of a dotted version; a part that is no number counts as 0.
std::vector<unsigned long> VersionParts(std::u16string_view version) {
  // Starting with one zero part keeps back() valid from the first digit on, and makes an empty
  // version read as {0}.
  std::vector<unsigned long> parts(1, 0);
  for (const char16_t c : version) {
    if (c == u'.') {
      parts.push_back(0);
    } else if (c >= u'0' && c <= u'9') {
      parts.back() = parts.back() * 10 + static_cast<unsigned long>(c - u'0');
    }
  }
  return parts;
}

}  // namespace

bool VersionLess(std::u16string_view a, std::u16string_view b) {
  // Vectors compare part by part: 9.0 is below 10.5 because 9 < 10, and "11" is below "11.0"
  // because a list that is a prefix of a longer one is less.
  return VersionParts(a) < VersionParts(b);
}

std::vector<EngineEntry> ReadEngineEntries() {
  std::vector<EngineEntry> entries;
  const std::optional<RegKey> engines = RegKey::Open(HKEY_LOCAL_MACHINE, kEnginesKey);
  if (!engines) return entries;
  for (std::u16string& subkey : engines->SubkeyNames()) {
    const std::optional<RegKey> key = RegKey::Open(engines->get(), subkey);
    if (!key) continue;
    EngineEntry entry;
    // "Engine A 10.5" becomes "Engine A" and "10.5"; "Engine B Deluxe" stays whole because its
    // last word starts with no digit.
    const std::size_t blank = subkey.rfind(u' ');
    if (blank != std::u16string::npos && blank + 1 < subkey.size() && subkey[blank + 1] >= u'0' &&
        subkey[blank + 1] <= u'9') {
      entry.name = subkey.substr(0, blank);
      entry.version = subkey.substr(blank + 1);
    } else {
      entry.name = subkey;
    }
    // Moved only here, after name and version have been copied out of it.
    entry.full_name = std::move(subkey);
    entry.source = Text(*key, u"SourceLanguage");
    entry.target = Text(*key, u"TranslationLanguage");
    entry.engine_progid = Text(*key, u"TranslationEngine");
    entry.preferences_editor = Text(*key, u"PreferencesEditor");
    entry.dictionary_browser = Text(*key, u"DictionaryBrowser");
    entry.user_dictionary_editor = Text(*key, u"UDEditor");
    entry.tma_editor = Text(*key, u"TMAEditor");
    entry.wild_card = key->ReadDword(u"WildCard").value_or(0) != 0;
    // An engine without both languages translates no pair anyone can name.
    if (!entry.wild_card && (entry.source.empty() || entry.target.empty())) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace pellam::standins
