/*
 * Edits the text of start tags as markup tokens pass down a chain. Produce pulls one token, lets
 * RemoveAttributes cut attributes out and then lets TranslateAttributes rewrite values. Both work
 * on a private copy of the text and allocate a new token only when an edit took place.
 * FindAttribute supplies offsets that hold only until the next edit, so each name is looked up
 * afresh in the copy as it then stands. ValuesToTranslate shares the name walk and the acceptance
 * test with the translation but edits nothing.
 */
#include "engine/chain/markup/html_tag_translator.h"

#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

bool IsTagSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsQuote(char16_t c) {
  return c == u'"' || c == u'\'';
}

// Characters after which an unquoted value has to be quoted to stay one value.
bool NeedsQuotes(std::u16string_view value) {
  // An empty value has to be quoted, or the next attribute would be read as the value: in `ALT=
  // SRC=x`, FindAttribute takes `SRC=x` as the value of ALT.
  if (value.empty()) return true;
  for (const char16_t c : value)
    if (IsTagSpace(c) || IsQuote(c) || c == u'=' || c == u'<' || c == u'>' || c == u'`')
      return true;
  return false;
}

// `value` written so that it reads back as itself between `quote`s (0: in
// the place of an unquoted value, quoting it when it has to be).
std::u16string EscapeValue(std::u16string_view value, char16_t quote) {
  if (quote == 0) {
    if (!NeedsQuotes(value)) return std::u16string(value);
    // The recursion goes one level deep, as the inner call has a real quote: `say "hi"` becomes
    // `"say &quot;hi&quot;"`. An "&" is left alone, so character references in the value survive.
    return u'"' + EscapeValue(value, u'"') + u'"';
  }
  const std::u16string_view escaped = quote == u'"' ? u"&quot;" : u"&#39;";
  std::u16string out;
  out.reserve(value.size());
  for (const char16_t c : value) {
    if (c == quote)
      out += escaped;
    else
      out += c;
  }
  return out;
}

bool IsBlank(std::u16string_view text) {
  for (const char16_t c : text)
    if (!IsTagSpace(c)) return false;
  return true;
}

}  // namespace

std::optional<TagAttribute> FindAttribute(std::u16string_view tag, std::u16string_view name) {
  std::size_t i = 0;
  while (i < tag.size() && IsTagSpace(tag[i])) ++i;
  if (i + 1 >= tag.size() || tag[i] != u'<') return std::nullopt;
  ++i;
  if (tag[i] == u'/' || tag[i] == u'!' || tag[i] == u'?') return std::nullopt;
  // The closing ">" ends the attributes (a start tag may carry the line feed
  // after it); a value without its closing quote stops there rather than
  // swallowing it.
  std::size_t limit = tag.size();
  while (limit > i && IsTagSpace(tag[limit - 1])) --limit;
  // `limit - 1` is never below the index of the "<", so this read stays in range even for a tag
  // such as "< ".
  if (tag[limit - 1] == u'>') --limit;
  while (i < limit && !IsTagSpace(tag[i]) && tag[i] != u'/') ++i;

  // Each pass reads one whole attribute, value included, before comparing names, and moves `i`
  // forward by at least one. In `<IMG ALT="a b" SRC=x>`, ALT gives start 5, value_start 10,
  // value_end 13 and end 14.
  while (i < limit) {
    if (IsTagSpace(tag[i]) || tag[i] == u'/') {
      ++i;
      continue;
    }
    TagAttribute attribute;
    attribute.start = i;
    // A stray quote or "=" is taken as part of a name so that reading moves on.
    ++i;
    while (i < limit && !IsTagSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'/') ++i;
    const std::u16string_view found_name = tag.substr(attribute.start, i - attribute.start);
    attribute.end = i;
    // `j` looks ahead for "=" while `i` stays at the end of the name, so an attribute without a
    // value does not take in the white space after it.
    std::size_t j = i;
    while (j < limit && IsTagSpace(tag[j])) ++j;
    if (j < limit && tag[j] == u'=') {
      ++j;
      while (j < limit && IsTagSpace(tag[j])) ++j;
      attribute.has_value = true;
      if (j < limit && IsQuote(tag[j])) {
        attribute.quote = tag[j];
        attribute.value_start = j + 1;
        const std::size_t close = tag.find(attribute.quote, attribute.value_start);
        // One comparison covers both a quote found beyond the limit and npos, which is the largest
        // size_t.
        attribute.closed = close < limit;
        attribute.value_end = attribute.closed ? close : limit;
        attribute.end = attribute.closed ? close + 1 : limit;
      } else {
        attribute.value_start = j;
        while (j < limit && !IsTagSpace(tag[j])) ++j;
        attribute.value_end = j;
        attribute.end = j;
      }
      i = attribute.end;
    }
    if (EqualsIgnoreCase(found_name, name)) return attribute;
  }
  return std::nullopt;
}

HTMLTagTranslator::HTMLTagTranslator(Producer* upstream, const MarkupTags* tags,
                                     TokenAllocator* allocator, TokenTextStore* store)
    : Filter(upstream, allocator, store), tags_(tags) {}

Token HTMLTagTranslator::Produce() {
  Token token = PullUpstream();
  if (!MarkupTags::IsMarkupToken(token) || store_->Text(token).empty()) return token;
  // Removal comes first, so an attribute on both lists is dropped without being translated.
  if (tags_->HasDontCopyAttributes(store_->Text(token))) token = RemoveAttributes(token);
  // The text is fetched again because `token` may be a new one by now. A global name can apply to
  // any element, so a non-empty global list is enough to go on.
  if (!tags_->Tables().global_translate_attributes.empty() ||
      tags_->HasTranslateAttributes(store_->Text(token)))
    token = TranslateAttributes(token);
  return token;
}

Token HTMLTagTranslator::RemoveAttributes(Token token) {
  if (!MarkupTags::IsMarkupToken(token)) return token;
  std::u16string text(store_->Text(token));
  if (text.empty() || !tags_->HasDontCopyAttributes(text)) return token;
  bool changed = false;
  for (const std::u16string& name : tags_->GetDontCopyAttributes(text)) {
    if (const std::optional<TagAttribute> attribute = FindAttribute(text, name)) {
      // The white space on both sides stays: `<FONT FACE="x" SIZE=2>` becomes `<FONT  SIZE=2>`
      // with two blanks.
      text.erase(attribute->start, attribute->end - attribute->start);
      changed = true;
    }
  }
  return changed ? NewTokenWithText(token, text) : token;
}

template <typename Take>
void HTMLTagTranslator::ForEachNameToTranslate(std::u16string_view text, Take&& take) const {
  // The names of both sets in their order, each once, read where the
  // tables keep them.
  const MarkupNameSet& global = tags_->Tables().global_translate_attributes;
  // `text` must not be read after this lookup: `take` may edit the string behind it, as
  // TranslateAttributes does.
  const MarkupTagInfo* entry = tags_->FindTagEntry(text);
  static const MarkupNameSet kNone;
  const MarkupNameSet& own = entry != nullptr ? entry->translate_attributes : kNone;
  auto g = global.begin();
  auto o = own.begin();
  while (g != global.end() || o != own.end()) {
    // This merge relies on both sets iterating in ascending order. With global {TITLE} and own
    // {ALT, TITLE}, ALT comes from the element's set, then TITLE from the global one, while `o`
    // steps past its equal so that TITLE is not taken twice.
    const bool take_global = o == own.end() || (g != global.end() && *g <= *o);
    const std::u16string& name = take_global ? *g : *o;
    if (take_global) {
      if (o != own.end() && *o == *g) ++o;
      ++g;
    } else {
      ++o;
    }
    take(name);
  }
}

Token HTMLTagTranslator::TranslateAttributes(Token token) {
  if (!MarkupTags::IsMarkupToken(token)) return token;
  std::u16string text(store_->Text(token));
  if (text.empty()) return token;
  bool changed = false;
  // `|=` does not short-circuit, so the names after the first change are still translated.
  ForEachNameToTranslate(
      text, [&](std::u16string_view name) { changed |= TranslateAttribute(text, name); });
  return changed ? NewTokenWithText(token, text) : token;
}

void HTMLTagTranslator::ValuesToTranslate(std::u16string_view tag,
                                          std::vector<std::u16string_view>& values) const {
  values.clear();
  if (tag.empty()) return;
  ForEachNameToTranslate(tag, [&](std::u16string_view name) {
    if (const std::optional<TagAttribute> attribute = AttributeToTranslate(tag, name))
      values.push_back(
          tag.substr(attribute->value_start, attribute->value_end - attribute->value_start));
  });
}

// An override gets a view into the tag text, which is replaced right after the call, so it must
// not keep the view. It returns quotes unescaped, since EscapeValue is applied to the result.
std::u16string HTMLTagTranslator::TranslateText(std::u16string_view text) {
  return std::u16string(text);
}

std::optional<TagAttribute> HTMLTagTranslator::AttributeToTranslate(std::u16string_view text,
                                                                    std::u16string_view name) {
  std::optional<TagAttribute> attribute = FindAttribute(text, name);
  // An unclosed value may have swallowed later attributes, as in `<IMG ALT="cat SRC=x>`, so
  // translating it would rewrite them too.
  if (!attribute || !attribute->has_value || !attribute->closed ||
      IsBlank(text.substr(attribute->value_start, attribute->value_end - attribute->value_start)))
    return std::nullopt;
  return attribute;
}

bool HTMLTagTranslator::TranslateAttribute(std::u16string& text, std::u16string_view name) {
  const std::optional<TagAttribute> attribute = AttributeToTranslate(text, name);
  if (!attribute) return false;
  const std::size_t length = attribute->value_end - attribute->value_start;
  const std::u16string translated =
      EscapeValue(TranslateText(std::u16string_view(text).substr(attribute->value_start, length)),
                  attribute->quote);
  // The replacement is complete before the text is touched, so an exception from TranslateText
  // leaves `text` as it was. Existing quotes lie outside the replaced range; an unquoted `ALT=cat`
  // may turn into `ALT="le chat"`.
  text.replace(attribute->value_start, length, translated);
  return true;
}

Token HTMLTagTranslator::NewTokenWithText(Token like, std::u16string_view text) {
  const Token token = allocator_->NewToken(TypeOf(like));
  store_->Set(token, text);
  return token;
}

}  // namespace pellam::chain
