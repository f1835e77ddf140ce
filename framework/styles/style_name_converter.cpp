/*
 * Stores the display names of translation styles in the current user's registry, one value per
 * style id under the "Name" key of an engine. Every read, write, delete and search first turns the
 * direction into that key through EngineKeyForDirection. A direction without a direct engine is
 * split into two legs over a pivot language, and it shares the key of its English-Japanese leg. A
 * missing key is reported through the return value and not by an exception.
 */
#include "framework/styles/style_name_converter.h"

#include "common/prefs/registry_interface_on_key.h"
#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/styles/style_engine_titles.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

// The "Name" key of the direction's engine, when it exists.
std::optional<RegistryInterfaceOnKey> OpenNames(std::string_view direction, REGSAM access) {
  const std::string path = StyleNameConverter::EngineKeyForDirection(direction);
  // Without this check an unknown direction would go on to open the bare path "\Name".
  if (path.empty()) return std::nullopt;
  std::optional<RegKey> key = RegKey::Open(HKEY_CURRENT_USER, ToUtf16(path + "\\Name"), access);
  if (!key) return std::nullopt;
  return std::optional<RegistryInterfaceOnKey>(std::in_place, std::move(*key));
}

// Japanese is left out on purpose: it is the pivot chosen for these languages.
bool IsEastAsian(std::string_view language) {
  return language == "Korean" || language == "ChineseS" || language == "ChineseT";
}

}  // namespace

bool StyleNameConverter::ReadStyleName(std::string_view direction, std::string_view id,
                                       std::string& name) const {
  // Set before the lookup, so a direction without a key still yields a usable name. The return
  // value tells a stored name from this default.
  name = kDefaultName;
  std::optional<RegistryInterfaceOnKey> names = OpenNames(direction, KEY_READ);
  return names && names->GetString(id, name);
}

std::string StyleNameConverter::GetStyleName(std::string_view direction,
                                             std::string_view id) const {
  std::string name;
  ReadStyleName(direction, id, name);
  return name;
}

bool StyleNameConverter::SetStyleName(std::string_view direction, std::string_view id,
                                      std::string_view name) const {
  // The registry takes an empty value name as the key's default value, which is no style's entry.
  if (id.empty()) return false;
  std::optional<RegistryInterfaceOnKey> names = OpenNames(direction, KEY_ALL_ACCESS);
  return names && names->SetString(id, name) == ERROR_SUCCESS;
}

// Success means there is nothing left to delete: an empty id, a key that cannot be opened and a
// value that is already gone all count as done.
bool StyleNameConverter::DeleteStyleName(std::string_view direction, std::string_view id) const {
  if (id.empty()) return true;
  std::optional<RegistryInterfaceOnKey> names = OpenNames(direction, KEY_ALL_ACCESS);
  if (!names) return true;
  const LSTATUS status = names->DeleteValue(id);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::optional<std::string> StyleNameConverter::GetStyleIdByDisplayName(
    std::string_view direction, std::string_view name) const {
  std::optional<RegistryInterfaceOnKey> names = OpenNames(direction, KEY_READ);
  if (!names) return std::nullopt;
  // Names need not be unique; the first id in enumeration order wins. The comparison is exact,
  // including case.
  for (const std::string& id : names->EnumValueNames()) {
    std::string shown;
    if (names->GetString(id, shown) && shown == name) return id;
  }
  return std::nullopt;
}

std::string StyleNameConverter::EngineKeyForDirection(std::string_view direction) {
  std::string_view title = StyleEngineTitle(direction);
  if (title.empty()) {
    const std::string first = FirstLegOf(direction);
    const std::string second = SecondLegOf(direction);
    // "French to Japanese" splits into "French to English" and "English to Japanese" and uses the
    // English to Japanese title. "Korean to English" goes over Japanese and uses the Japanese to
    // English title. "French to German" has neither leg, so the result is empty.
    if (first == "English to Japanese" || second == "English to Japanese") {
      title = kEnglishToJapaneseTitle;
    } else if (first == "Japanese to English" || second == "Japanese to English") {
      title = kJapaneseToEnglishTitle;
    } else {
      return {};
    }
  }
  return ToUtf8(kTranslationEnginePrefsKey) + "\\" + std::string(title);
}

// Takes the text before the first blank, while TargetLanguageOf takes the text after the last one.
// A direction without a blank gives two empty languages, whose legs match no engine.
std::string StyleNameConverter::SourceLanguageOf(std::string_view direction) {
  const std::size_t blank = direction.find(' ');
  return blank == std::string_view::npos ? std::string() : std::string(direction.substr(0, blank));
}

std::string StyleNameConverter::TargetLanguageOf(std::string_view direction) {
  const std::size_t blank = direction.rfind(' ');
  return blank == std::string_view::npos ? std::string() : std::string(direction.substr(blank + 1));
}

StyleNameConverter::Split StyleNameConverter::SplitDirection(std::string_view direction) {
  Split split{SourceLanguageOf(direction), TargetLanguageOf(direction), "English"};
  // One such language on either side is enough: "Korean to French" goes over Japanese, "French to
  // German" over English.
  if (IsEastAsian(split.source) || IsEastAsian(split.target)) split.pivot = "Japanese";
  return split;
}

// Meant for directions that need a pivot. A direct one is split as well: "English to Japanese"
// gives "English to English" here and itself as the second leg.
std::string StyleNameConverter::FirstLegOf(std::string_view direction) {
  const Split split = SplitDirection(direction);
  return split.source + " to " + split.pivot;
}

std::string StyleNameConverter::SecondLegOf(std::string_view direction) {
  const Split split = SplitDirection(direction);
  return split.pivot + " to " + split.target;
}

}  // namespace pellam::framework
