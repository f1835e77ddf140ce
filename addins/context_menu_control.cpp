/*
 * Keeps the menu entries in memory and carries them over to per-user registry keys. LoadEntries
 * comes first, since the other steps walk the list it fills. DetectInstalled then sets the enabled
 * flags and the one language shared by all entries, and ApplyEntries writes or removes keys by
 * them; a caller can change both in between.
 */
#include "addins/context_menu_control.h"

#include "common/prefs/product_key.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

constexpr std::string_view kBuiltInNames[] = {
    "ペラム2020 (&1) ページ翻訳（訳文のみ）",
    "ペラム2020 (&2) ページ翻訳（上下対訳）",
    "ペラム2020 (&3) ページ翻訳（ヘッダ・リンクタグのみ）",
};

// The target as a 256-byte buffer reads it.
constexpr std::size_t kTargetBuffer = 256;

// The item's text is itself the key name, so after a change to a built-in name the keys written
// under the old one are no longer found or removed.
std::u16string EntryKey(const std::string& name) {
  return ToUtf16(std::string(kMenuExtKey) + "\\" + name);
}

}  // namespace

const std::string& ContextMenuControl::NameIn(const ContextMenuEntry& entry, Language language) {
  static const std::string kEmpty;
  // Languages count from 1 and the array from 0, so Japanese (1) reads names[0]. The check keeps
  // kNone from indexing before the start.
  if (language < kJapanese || language > kSpanish) return kEmpty;
  return entry.names[language - 1];
}

void ContextMenuControl::LoadEntries() {
  entries_.clear();
  japanese_ = true;
  auto config = RegKey::Open(HKEY_LOCAL_MACHINE,
                             u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\AddinManager\\IEContextMenu");
  for (int i = 0; i < 3; ++i) {
    ContextMenuEntry entry;
    entry.names[0] = std::string(kBuiltInNames[i]);
    char name[16];
    std::snprintf(name, sizeof name, "Value%02d", i);
    if (config) {
      if (auto value = config->ReadString(ToUtf16(name))) {
        std::string target = ToUtf8(*value);
        // The size is in UTF-8 bytes and leaves room for a terminator: 255 bytes are kept, while
        // 256 leave the target empty instead of cutting it short.
        if (target.size() + 1 <= kTargetBuffer) entry.target = std::move(target);
      }
    }
    entries_.push_back(std::move(entry));
  }
}

// The first entry found fixes the language, and the entries after it are looked up in that
// language only. If the first has a Japanese key, an English key of the second no longer counts.
bool ContextMenuControl::FindInstalledLanguage(const ContextMenuEntry& entry) {
  const auto installed_in = [&](Language language) {
    const std::string& name = NameIn(entry, language);
    return !name.empty() && RegKey::Open(HKEY_CURRENT_USER, EntryKey(name)).has_value();
  };
  if (language_ != kNone) return installed_in(language_);
  for (Language language : {kJapanese, kEnglish, kSpanish}) {
    if (installed_in(language)) {
      language_ = language;
      return true;
    }
  }
  return false;
}

void ContextMenuControl::DetectInstalled() {
  // Cleared first, or a language left from an earlier run would limit the search to itself.
  language_ = kNone;
  for (ContextMenuEntry& entry : entries_) entry.enabled = FindInstalledLanguage(entry);
  // Without a language NameIn gives an empty name, and an entry enabled later could not be
  // written.
  if (language_ == kNone) language_ = kJapanese;
}

void ContextMenuControl::RemoveEntryKeys(const ContextMenuEntry& entry) {
  auto menu = RegKey::Open(HKEY_CURRENT_USER, ToUtf16(kMenuExtKey), KEY_ALL_ACCESS);
  if (!menu) return;
  // Removes the names of all languages, not just the one in use, so no key of another language
  // stays behind.
  for (const std::string& name : entry.names) {
    if (!name.empty()) (void)menu->DeleteTree(ToUtf16(name));
  }
}

void ContextMenuControl::WriteEntryKey(const ContextMenuEntry& entry) const {
  // The old keys go first, so that a change of language does not leave the same command in the
  // menu twice.
  RemoveEntryKeys(entry);
  const std::string& name = NameIn(entry, language_);
  if (name.empty()) return;
  if (auto key = RegKey::Create(HKEY_CURRENT_USER, EntryKey(name))) {
    (void)key->WriteString(u"", ToUtf16(entry.target));
  }
}

void ContextMenuControl::ApplyEntries() const {
  for (const ContextMenuEntry& entry : entries_) {
    if (entry.enabled) {
      WriteEntryKey(entry);
    } else {
      RemoveEntryKeys(entry);
    }
  }
}

void ContextMenuControl::RemoveAllEntries() const {
  for (const ContextMenuEntry& entry : entries_) RemoveEntryKeys(entry);
}

}  // namespace pellam::addins
