// The engines registered under the key
// HKEY_LOCAL_MACHINE\Software\Halvorn_Corp\PellamV21\TranslationEngines, one subkey each, named
// "<engine name> <version>" (the version being the last word when it starts
// with a digit). A subkey with WildCard set names another locator, whose
// engines join this one's.
// Threading: any thread; each call reads the key anew. Not guaranteed: a
// consistent view while an installer changes the key.
#pragma once

#include <string>
#include <vector>

namespace pellam::standins {

struct EngineEntry {
  std::u16string full_name;  // the subkey's name
  std::u16string name;
  std::u16string version;
  std::u16string source;
  std::u16string target;
  std::u16string engine_progid;  // for a wild-card entry: the other locator's ProgID
  std::u16string preferences_editor;
  std::u16string dictionary_browser;
  std::u16string user_dictionary_editor;
  std::u16string tma_editor;
  bool wild_card = false;

  std::u16string pair() const { return source + u" to " + target; }
};

// The entries in the key's order; none when the key is missing. Values that
// are missing or not text read as empty; an engine entry (not wild-card)
// whose source or target language reads as empty is left out.
std::vector<EngineEntry> ReadEngineEntries();

// True when version `a` is older than `b`, comparing dot-separated numbers.
bool VersionLess(std::u16string_view a, std::u16string_view b);

}  // namespace pellam::standins
