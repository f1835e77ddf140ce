// Shared pieces of the markup input-stage tests: the built-in HTML scheme,
// loaded once, a token with its text as a printable pair, and the short names
// of the token types the expected pairs use.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/markup_stage_dump.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/token_text_store.h"

namespace pellam::chain {

inline const SGMLMarkupTags& HtmlScheme() {
  static const SGMLMarkupTags* const scheme = [] {
    auto* loaded = new SGMLMarkupTags;
    MarkupSchemeLoader().Load(*loaded, "builtin://HTMLMarkup", nullptr, nullptr);
    return loaded;
  }();
  return *scheme;
}

inline constexpr int kWord = token_type::kWord;
inline constexpr int kStart = token_type::kStartTag;
inline constexpr int kEnd = token_type::kEndTag;
inline constexpr int kRef = token_type::kReference;
inline constexpr int kEos = token_type::kEndOfSentence;

struct Typed {
  int type;
  std::u16string text;
  bool operator==(const Typed&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Typed& typed) {
  return out << "(" << typed.type << ", \"" << MarkupStageDump::Escape(typed.text) << "\")";
}

inline std::vector<Typed> TypedTokens(const std::vector<Token>& tokens,
                                      const TokenTextStore& store) {
  std::vector<Typed> typed;
  for (const Token token : tokens)
    typed.push_back({TypeOf(token), std::u16string(store.Text(token))});
  return typed;
}

}  // namespace pellam::chain
