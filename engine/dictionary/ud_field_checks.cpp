#include "engine/dictionary/ud_field_checks.h"

#include <optional>
#include <string>

#include "common/languages/code_page_conversion.h"
#include "platform/xml/xml_writer.h"

namespace pellam::engine::dictionary {

namespace {

constexpr UINT kJapaneseCodePage = 932;
constexpr UINT kSimplifiedCodePage = 936;
constexpr UINT kWesternCodePage = 1252;
constexpr std::size_t kReadingLimit = 60;
constexpr std::size_t kMaxPosNames = 3;
// What the engine's dictionary takes of a translation.
constexpr std::size_t kMaxTranslationGroups = 5;
constexpr std::size_t kMaxTranslationsPerGroup = 8;

// The pieces of `text` between the separators.
std::vector<std::u16string_view> Split(std::u16string_view text, std::u16string_view separator) {
  std::vector<std::u16string_view> pieces;
  for (std::size_t at; (at = text.find(separator)) != std::u16string_view::npos;) {
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  pieces.push_back(text);
  return pieces;
}

// A word must also survive export, so a character the exchange document
// cannot carry counts as unfit too, and so does one the engine's dictionary
// keeps its entries apart with.
bool FitsCodePage(std::u16string_view text, UINT code_page, FieldRole role) {
  const std::u16string_view separators =
      role == FieldRole::kSourceForm ? std::u16string_view(u"\t\r\n;") : u"\t\r\n";
  return XmlWriter::Carries(text) && text.find_first_of(separators) == std::u16string_view::npos &&
         AnsiToWide(WideToCodePage(text, code_page), code_page) == text;
}

// The number of translations of a translation text, or none when the engine
// would take too many.
std::optional<std::size_t> CountTranslations(std::u16string_view text) {
  const std::vector<std::u16string_view> groups = Split(text, u";;");
  if (groups.size() > kMaxTranslationGroups) return std::nullopt;
  std::size_t count = 0;
  for (const std::u16string_view group : groups) {
    std::size_t in_group = 0;
    for (const std::u16string_view piece : Split(group, u";")) in_group += piece.empty() ? 0 : 1;
    if (in_group > kMaxTranslationsPerGroup) return std::nullopt;
    count += in_group;
  }
  return count;
}

// The common rules of a text: 0, or which of the codes applies.
long CheckText(std::u16string_view text, std::size_t limit, UINT code_page, FieldRole role,
               long empty, long too_long, long unfit) {
  if (text.empty()) return empty;
  if (text.size() > limit) return too_long;
  if (!FitsCodePage(text, code_page, role)) return unfit;
  if (role == FieldRole::kTranslation) {
    const std::optional<std::size_t> translations = CountTranslations(text);
    if (!translations) return too_long;
    if (*translations == 0) return empty;
  }
  return 0;
}

bool IsReadingCharacter(char16_t c) {
  return (c >= 0x3041 && c <= 0x30FE) || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

}  // namespace

long CheckJapaneseField(std::u16string_view text, bool required, std::size_t limit,
                        FieldRole role) {
  if (text.empty() && !required) return 0;
  return CheckText(text, limit, kJapaneseCodePage, role, 176, required ? 181 : 182,
                   required ? 187 : 188);
}

long CheckReadingField(std::u16string_view text) {
  if (text.empty()) return 174;
  if (text.size() > kReadingLimit) return 180;
  for (const char16_t c : text) {
    if (!IsReadingCharacter(c)) return 186;
  }
  return 0;
}

long CheckChineseField(std::u16string_view text, UINT code_page, std::size_t limit,
                       FieldRole role) {
  const bool simplified = code_page == kSimplifiedCodePage;
  return CheckText(text, limit, code_page, role, simplified ? 177 : 178, simplified ? 183 : 184,
                   simplified ? 189 : 190);
}

long CheckEnglishField(std::u16string_view text, std::size_t limit) {
  return CheckText(text, limit, kWesternCodePage, FieldRole::kTranslation, 179, 185, 191);
}

long CheckPartOfSpeech(std::u16string_view text, const std::vector<std::u16string_view>& allowed) {
  std::vector<std::u16string_view> names = Split(text, u";;");
  // The rest after the last separator counts only when it is not empty.
  if (names.back().empty()) names.pop_back();
  if (names.empty() || names.size() > kMaxPosNames) return 154;
  for (const std::u16string_view name : names) {
    bool known = false;
    for (const std::u16string_view candidate : allowed) known = known || candidate == name;
    if (!known) return 154;
  }
  return 0;
}

}  // namespace pellam::engine::dictionary
