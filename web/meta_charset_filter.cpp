/*
 * Rewrites the character set named in META start tags and lets other tokens through untouched.
 * Produce edits a copy of the tag's text, first the CONTENT parameter and then the charset
 * attribute, and makes a new token only if one of them was replaced.
 */
#include "web/meta_charset_filter.h"

#include <string>

#include "engine/chain/markup/html_tag_translator.h"
#include "platform/text/char_class.h"

namespace pellam::web {
namespace {

constexpr std::u16string_view kUtf8 = u"UTF-8";

// Replaces the value of the charset parameter inside [start, end) of `tag`;
// false when there is none.
bool ReplaceParameter(std::u16string& tag, std::size_t start, std::size_t end) {
  const std::u16string lower = AsciiToLower(std::u16string_view(tag).substr(start, end - start));
  const std::size_t at = lower.find(u"charset=");
  if (at == std::u16string::npos) return false;
  // The 8 is the length of "charset=". In "text/html; charset=euc-jp" at is 11, so the name starts
  // 19 past start and its 6 characters are replaced.
  const std::size_t name = start + at + 8;
  std::size_t stop = name;
  while (stop < end && tag[stop] != u' ' && tag[stop] != u';' && tag[stop] != u'\'' &&
         tag[stop] != u'"' && tag[stop] != u'\t') {
    ++stop;
  }
  tag.replace(name, stop - name, kUtf8);
  return true;
}

}  // namespace

chain::Token MetaCharsetFilter::Produce() {
  const chain::Token token = PullUpstream();
  if (chain::TypeOf(token) != chain::token_type::kStartTag) return token;
  const std::u16string_view text = store_->Text(token);
  if (!tags_->IsElement(text, u"META")) return token;
  std::u16string changed(text);
  bool change = false;
  // Both attributes are located before the edit, while their offsets still fit the text.
  if (const auto content = chain::FindAttribute(changed, u"content")) {
    const auto equiv = chain::FindAttribute(changed, u"http-equiv");
    if (equiv && EqualsIgnoreAsciiCase(std::u16string_view(changed).substr(
                                           equiv->value_start, equiv->value_end - equiv->value_start),
                                       u"content-type")) {
      change = ReplaceParameter(changed, content->value_start, content->value_end);
    }
  }
  // Looked up only now, because swapping "euc-jp" for "UTF-8" above moves later text by one place.
  // A charset without a value is left alone.
  if (const auto charset = chain::FindAttribute(changed, u"charset"); charset && charset->has_value) {
    changed.replace(charset->value_start, charset->value_end - charset->value_start, kUtf8);
    change = true;
  }
  if (!change) return token;
  const chain::Token replaced = allocator_->NewToken(chain::TypeOf(token));
  store_->Set(replaced, changed);
  return replaced;
}

}  // namespace pellam::web
