// The browser's context-menu entries of the suite: three page-translation
// commands, each a subkey of HKCU "Software\Microsoft\Internet
// Explorer\MenuExt" named by the item's text, whose default value is the
// target the installer configured (HKLM "...\AddinManager\IEContextMenu"
// "Value00".."Value02"). The suite keeps writing and removing these keys
// where the add-ins read them; no browser on Linux reads them itself.
//
// Only the Japanese names exist; the English and Spanish ones stay empty
// (the languages 2 and 3 are kept so that keys of either are found and
// removed). One thread. Keys that cannot be opened, created or deleted are
// skipped without a word.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace pellam::addins {

inline constexpr char kMenuExtKey[] = "Software\\Microsoft\\Internet Explorer\\MenuExt";

struct ContextMenuEntry {
  std::array<std::string, 3> names;  // Japanese, English, Spanish; empty when none
  std::string target;
  bool enabled = true;
};

class ContextMenuControl {
 public:
  enum Language { kNone = 0, kJapanese = 1, kEnglish = 2, kSpanish = 3 };

  // The three entries from the built-in names and the machine
  // configuration (a missing key leaves every target empty), all enabled.
  void LoadEntries();
  // Each entry enabled when its key exists; the language is the one the
  // first found entry uses, Japanese when none is found.
  void DetectInstalled();
  // Writes the enabled entries (in the language in use) and removes the
  // others.
  void ApplyEntries() const;
  void RemoveAllEntries() const;

  std::vector<ContextMenuEntry>& entries() { return entries_; }
  const std::vector<ContextMenuEntry>& entries() const { return entries_; }
  Language language() const { return language_; }
  void set_language(Language language) { language_ = language; }
  // Whether the language is offered (only Japanese is).
  bool Available(Language language) const { return language == kJapanese && japanese_; }
  // An entry's name in a language (1-3); empty for any other.
  static const std::string& NameIn(const ContextMenuEntry& entry, Language language);

 private:
  bool FindInstalledLanguage(const ContextMenuEntry& entry);
  void WriteEntryKey(const ContextMenuEntry& entry) const;
  static void RemoveEntryKeys(const ContextMenuEntry& entry);

  std::vector<ContextMenuEntry> entries_;
  bool japanese_ = false;
  Language language_ = kNone;
};

}  // namespace pellam::addins
