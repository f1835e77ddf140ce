/*
 * Chooses the name a dictionary is shown under from its kind, its file and the interface language.
 * User and technical dictionaries go through Listed, which searches a list file for Japanese and
 * otherwise gives the file's base name. Each of these two kinds has its own cache, filled on a
 * Japanese request, so their methods change state while the other lookups are const.
 */
#include "engine/server/dictionary_display_names.h"

#include <utility>

#include "common/style/dictionary_name.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::engine {

namespace {

constexpr std::u16string_view kJapanese = u"Japanese";

bool IsJapanese(std::u16string_view ui_language) {
  return ui_language == kJapanese;
}

// A base name shown without a list lookup passes through the ANSI code page,
// as every other narrow name of the engine does.
std::u16string ShownBaseName(std::u16string_view file) {
  return ToUtf16(ToUtf8(DictionaryName::BaseName(file)));
}

}  // namespace

DictionaryDisplayNames::DictionaryDisplayNames(const EngineProfile& profile,
                                               std::filesystem::path program_folder)
    : profile_(profile), program_folder_(std::move(program_folder)) {}

std::u16string DictionaryDisplayNames::SystemDictionary(std::u16string_view ui_language) const {
  return profile_.SystemDictionaryDisplayName(IsJapanese(ui_language));
}

std::u16string DictionaryDisplayNames::UserDictionary(std::u16string_view file,
                                                      std::u16string_view ui_language) {
  return Listed(user_, profile_.UserListName(), file, ui_language);
}

std::u16string DictionaryDisplayNames::UserTmaFile(std::u16string_view ui_language) const {
  return IsJapanese(ui_language) ? u"事例文ファイル（標準）" : u"User TMA File (Default)";
}

std::u16string DictionaryDisplayNames::TechnicalDictionary(std::u16string_view file,
                                                           std::u16string_view ui_language) {
  return Listed(technical_, profile_.TechnicalListName(), file, ui_language);
}

std::u16string DictionaryDisplayNames::OtherDictionary(std::u16string_view file) const {
  return ShownBaseName(file);
}

std::u16string DictionaryDisplayNames::Listed(Cache& cache, const std::u16string& list_name,
                                              std::u16string_view file,
                                              std::u16string_view ui_language) {
  if (!IsJapanese(ui_language)) return ShownBaseName(file);
  // A profile without a list name skips the read; the loop below then finds nothing and the base
  // name is shown.
  if (cache.empty() && !list_name.empty()) {
    cache = DictionaryListFile::Read(program_folder_ / list_name,
                                     DictionaryListFile::FilePrefix::kStrip);
  }
  const std::u16string_view base_name = DictionaryName::BaseName(file);
  // Both sides are reduced by BaseName and compared ignoring case, so an entry for "MED" answers a
  // request for "med". If several entries match, the first in file order wins.
  for (const auto& entry : cache) {
    if (EqualsIgnoreCase(DictionaryName::BaseName(entry.file), base_name)) {
      return entry.display_name;
    }
  }
  return ShownBaseName(file);
}

}  // namespace pellam::engine
