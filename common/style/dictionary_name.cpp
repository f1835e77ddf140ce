#include "common/style/dictionary_name.h"

#include "platform/text/char_class.h"

namespace pellam {

namespace {

std::u16string_view LastComponent(std::u16string_view name) {
  if (name.size() >= 2 && name[1] == u':') name.remove_prefix(2);  // a drive
  const std::size_t separator = name.find_last_of(u"/\\");
  return separator == std::u16string_view::npos ? name : name.substr(separator + 1);
}

}  // namespace

std::u16string_view DictionaryName::Suffix(std::u16string_view name) {
  const std::u16string_view component = LastComponent(name);
  const std::size_t dot = component.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : component.substr(dot);
}

std::u16string_view DictionaryName::BaseName(std::u16string_view name) {
  const std::u16string_view component = LastComponent(name);
  return component.substr(0, component.size() - Suffix(component).size());
}

DictionaryKind DictionaryName::Kind(std::u16string_view name) {
  const std::u16string_view suffix = Suffix(name);
  if (EqualsIgnoreCase(suffix, kSystemSuffix)) return DictionaryKind::kSystem;
  if (EqualsIgnoreCase(suffix, kTechnicalSuffix)) return DictionaryKind::kTechnical;
  if (EqualsIgnoreCase(suffix, kUserSuffix)) return DictionaryKind::kUser;
  if (EqualsIgnoreCase(suffix, kTmaSuffix)) return DictionaryKind::kTma;
  return DictionaryKind::kNone;
}

}  // namespace pellam
