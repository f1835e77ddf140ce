/*
 * Splits a dictionary path into base name and suffix, and maps the suffix to a kind. The
 * constructor builds four kind suffixes from the pair's one, and Kind compares a name's suffix
 * with them in turn. Suffix and BaseName return views into the caller's text, so a result must not
 * outlive that text.
 */
#include "common/style/dictionary_name.h"

#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {

namespace {

std::u16string_view LastComponent(std::u16string_view name) {
  // Needed for a path such as "C:a.sdjct", where no slash separates the drive from the name.
  if (name.size() >= 2 && name[1] == u':') name.remove_prefix(2);  // a drive
  const std::size_t separator = name.find_last_of(u"/\\");
  return separator == std::u16string_view::npos ? name : name.substr(separator + 1);
}

std::u16string KindSuffix(std::u16string_view kind, std::string_view pair_suffix) {
  // A bare ".sd" here would get past Kind's test for an empty `system_`.
  if (pair_suffix.empty()) return {};
  return std::u16string(kind) + ToUtf16(pair_suffix);
}

}  // namespace

DictionaryName::DictionaryName(std::string_view pair_suffix)
    : system_(KindSuffix(u".sd", pair_suffix)),
      technical_(KindSuffix(u".td", pair_suffix)),
      user_(KindSuffix(u".zdu", pair_suffix)),
      tma_(KindSuffix(u".zdm", pair_suffix)) {}

std::u16string_view DictionaryName::Suffix(std::u16string_view name) {
  const std::u16string_view component = LastComponent(name);
  const std::size_t dot = component.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : component.substr(dot);
}

std::u16string_view DictionaryName::BaseName(std::u16string_view name) {
  const std::u16string_view component = LastComponent(name);
  // For "x\a.b.sdjct" the component has 9 units and the suffix 6, which leaves "a.b".
  return component.substr(0, component.size() - Suffix(component).size());
}

DictionaryKind DictionaryName::Kind(std::u16string_view name) const {
  const std::u16string_view suffix = Suffix(name);
  // Without a pair suffix every kind suffix is empty and nothing is a dictionary.
  if (suffix.empty() || system_.empty()) return DictionaryKind::kNone;
  if (EqualsIgnoreCase(suffix, system_)) return DictionaryKind::kSystem;
  if (EqualsIgnoreCase(suffix, technical_)) return DictionaryKind::kTechnical;
  if (EqualsIgnoreCase(suffix, user_)) return DictionaryKind::kUser;
  if (EqualsIgnoreCase(suffix, tma_)) return DictionaryKind::kTma;
  return DictionaryKind::kNone;
}

}  // namespace pellam
