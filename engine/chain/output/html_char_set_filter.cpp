#include "engine/chain/output/html_char_set_filter.h"

#include <algorithm>
#include <string>

namespace pellam::chain {
namespace {

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

HTMLCharSetFilter::HTMLCharSetFilter(Producer* upstream, const MarkupTags* tags,
                                     TokenAllocator* allocator, TokenTextStore* store)
    : Filter(upstream, allocator, store), tags_(tags) {}

bool HTMLCharSetFilter::IsParsedMarkup(Token token) const {
  if (!MarkupTags::IsMarkupToken(token)) return false;
  const std::u16string_view text = store_->Text(token);
  return !text.empty() && tags_->ParseMarkup(text, nullptr, nullptr);
}

Token HTMLCharSetFilter::Produce() {
  const Token token = PullUpstream();
  if (store_ == nullptr || IsParsedMarkup(token)) return token;
  const std::u16string_view text = store_->Text(token);
  const MarkupTables& tables = tags_->Tables();
  const auto& references = tables.references;
  // Nearly every text has no character with a reference: it is passed on
  // after one test of each unit.
  const auto first = std::find_if(text.begin(), text.end(),
                                  [&](char16_t unit) { return tables.reference_units[unit]; });
  if (first == text.end()) return token;
  auto start = static_cast<std::size_t>(first - text.begin());
  // The walk starts where a walk from the start would be: at the high half
  // of a pair whose low half was found.
  if (start > 0 && IsLowSurrogate(text[start]) && IsHighSurrogate(text[start - 1])) --start;
  std::u16string encoded;
  bool replaced = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    std::size_t units = 1;
    char32_t code = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      code = 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
      units = 2;
    }
    const auto entry = references.find(code);
    if (entry != references.end()) {
      // The text is copied only once it changes: most texts keep theirs.
      if (!replaced) encoded.assign(text.substr(0, i));
      encoded += u'&';
      encoded += entry->second;
      encoded += u';';
      replaced = true;
    } else if (replaced) {
      encoded.append(text.substr(i, units));
    }
    i += units - 1;
  }
  if (replaced) store_->Set(token, encoded);
  return token;
}

}  // namespace pellam::chain
