#include "engine/dictionary/ud_field_checks.h"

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

// A word must also survive export, so a character the exchange document
// cannot carry counts as unfit too.
bool FitsCodePage(std::u16string_view text, UINT code_page) {
  return XmlWriter::Carries(text) &&
         AnsiToWide(WideToCodePage(text, code_page), code_page) == text;
}

bool IsReadingCharacter(char16_t c) {
  return (c >= 0x3041 && c <= 0x30FE) || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

}  // namespace

long CheckJapaneseField(std::u16string_view text, bool required, std::size_t limit) {
  if (text.empty()) return required ? 176 : 0;
  if (text.size() > limit) return required ? 181 : 182;
  if (!FitsCodePage(text, kJapaneseCodePage)) return required ? 187 : 188;
  return 0;
}

long CheckReadingField(std::u16string_view text) {
  if (text.empty()) return 174;
  if (text.size() > kReadingLimit) return 180;
  for (const char16_t c : text) {
    if (!IsReadingCharacter(c)) return 186;
  }
  return 0;
}

long CheckChineseField(std::u16string_view text, UINT code_page, std::size_t limit) {
  const bool simplified = code_page == kSimplifiedCodePage;
  if (text.empty()) return simplified ? 177 : 178;
  if (text.size() > limit) return simplified ? 183 : 184;
  if (!FitsCodePage(text, code_page)) return simplified ? 189 : 190;
  return 0;
}

long CheckEnglishField(std::u16string_view text, std::size_t limit) {
  if (text.empty()) return 179;
  if (text.size() > limit) return 185;
  if (!FitsCodePage(text, kWesternCodePage)) return 191;
  return 0;
}

long CheckPartOfSpeech(std::u16string_view text, const std::vector<std::u16string_view>& allowed) {
  constexpr std::u16string_view kSeparator = u";;";
  std::vector<std::u16string_view> names;
  for (std::size_t at; (at = text.find(kSeparator)) != std::u16string_view::npos;) {
    names.push_back(text.substr(0, at));
    text.remove_prefix(at + kSeparator.size());
  }
  if (!text.empty()) names.push_back(text);
  if (names.empty() || names.size() > kMaxPosNames) return 154;
  for (const std::u16string_view name : names) {
    bool known = false;
    for (const std::u16string_view candidate : allowed) known = known || candidate == name;
    if (!known) return 154;
  }
  return 0;
}

}  // namespace pellam::engine::dictionary
