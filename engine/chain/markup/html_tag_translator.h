// The chain stage that handles the texts inside tags: for every element
// markup token it drops the attributes the markup scheme lists as
// DONTCOPYATTRIBUTES of the element (FONT's FACE in the HTML scheme), then
// translates the values of the attributes listed as TRANSLATEATTRIBUTES,
// globally or for the element (TITLE; ALT of IMG, AREA and APPLET).
//
// Attributes are read the way a browser reads a start tag: names are matched
// ignoring case, quoted values are respected (a name inside another
// attribute's value is not an attribute), and white space may stand around
// "=". A translated value is written back escaped for its quoting, so a quote
// in the translation never ends the value early. End tags, declarations,
// processing instructions and references have no attributes and pass
// unchanged, as does every token without a stored text.
//
// This class translates nothing (TranslateText returns its argument); an
// engine-backed subclass supplies the translation. A changed tag becomes a
// new token of the same type; the old token keeps its text in the store.
//
// Borrows upstream, markup tags, allocator and store. Runs on the thread that
// steps its chain; exceptions of TranslateText pass out of Produce.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

// Where one attribute stands in a tag's text. [start, end) runs from its
// name to the end of its value, closing quote included; the white space
// before the name is not part of it.
struct TagAttribute {
  std::size_t start = 0;
  std::size_t end = 0;
  bool has_value = false;
  // The value without its quotes: [value_start, value_end).
  std::size_t value_start = 0;
  std::size_t value_end = 0;
  // The value's quote character, or 0 for an unquoted value.
  char16_t quote = 0;
  // False when a quoted value lacks its closing quote; it then runs to the
  // tag's closing ">" (or to the end of the text when there is none).
  bool closed = true;
};

// The first attribute named `name` (ignoring case) of the start tag `tag`;
// nullopt when the tag has none or `tag` is no start tag.
std::optional<TagAttribute> FindAttribute(std::u16string_view tag, std::u16string_view name);

class HTMLTagTranslator : public Filter {
 public:
  HTMLTagTranslator(Producer* upstream, const MarkupTags* tags, TokenAllocator* allocator,
                    TokenTextStore* store);

  Token Produce() override;

  // `token` itself, or a new token of its type whose text lacks the
  // element's DONTCOPYATTRIBUTES attributes (the first occurrence of each).
  Token RemoveAttributes(Token token);
  // `token` itself, or a new token of its type whose text carries the
  // translated values of its TRANSLATEATTRIBUTES attributes.
  Token TranslateAttributes(Token token);
  // The values of a start tag's text that TranslateAttributes would hand to
  // TranslateText, in order, as views into `tag`.
  void ValuesToTranslate(std::u16string_view tag, std::vector<std::u16string_view>& values) const;

 protected:
  // The translation of an attribute value, its character references as
  // written. This class returns the text unchanged.
  virtual std::u16string TranslateText(std::u16string_view text);

 private:
  // Calls `take` with the name of each attribute of `text`'s element to be
  // translated: the global ones and the element's own, in order, each once.
  template <typename Take>
  void ForEachNameToTranslate(std::u16string_view text, Take&& take) const;
  // The first `name` attribute of `text` when it is to be translated: it has
  // a value, its quote is closed and the value is not only white space.
  static std::optional<TagAttribute> AttributeToTranslate(std::u16string_view text,
                                                          std::u16string_view name);
  // Translates the value of the first `name` attribute of `text` in place;
  // false when it is not to be translated.
  bool TranslateAttribute(std::u16string& text, std::u16string_view name);
  // A new token of `like`'s type with `text` stored for it.
  Token NewTokenWithText(Token like, std::u16string_view text);

  const MarkupTags* tags_;
};

}  // namespace pellam::chain
