// Turns character and entity references (type 71 tokens) into the characters
// they stand for, so that the engine sees text, and records in a compound
// token database which new token replaced which reference, so that the output
// can write the reference again. A reference whose name is on the scheme's
// PRESERVE list also travels on as markup (type 69) in front of its character,
// for the element state; its character is kept as it is (a no-break space
// stays one), so that the translation carries it and the output writes the
// reference exactly once.
//
// Named references match their whole name first; a reference written without
// ";" that names nothing falls back to the longest table name it begins with.
// Numeric references take the whole code point: above U+FFFF a surrogate
// pair, an invalid one U+FFFD.
//
// Borrows upstream, markup tags, allocator, store and database. Runs on the
// thread that steps its chain.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/chain/filter.h"
#include "engine/chain/markup/compound_token_database.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class HTMLRefSubstituter final : public Filter {
 public:
  // `database` may be null: then nothing is recorded. `substitute_named`
  // false leaves named references to the numeric rule alone.
  HTMLRefSubstituter(Producer* upstream, const MarkupTags* tags, TokenAllocator* allocator,
                     TokenTextStore* store, CompoundTokenDatabase* database,
                     bool substitute_named = true);
  Token Produce() override;

  struct Substitute {
    std::u16string text;
    TokenType type;
  };
  // The character of a numeric reference text ("&#65;", "&#x41;", "&#151"),
  // or nullopt when the text is not numeric. Numbers 145 to 151, 160 and 183
  // stand for the typographic characters of code page 1252.
  static std::optional<Substitute> ParseNumericRef(std::u16string_view text);

 private:
  void Replace(Token reference);
  // The named reference's character and whether the name is preserved.
  // `used`: how much of `text` the reference takes ("&", the name, ";");
  // the rest, when a reference without ";" runs into other characters
  // ("&copy2008") or ends at a line feed, is text of its own.
  std::optional<char32_t> FindNamed(std::u16string_view text, bool& preserved,
                                    std::size_t& used) const;
  Token MakeTextToken(TokenType type, std::u16string_view text);

  const MarkupTags* tags_;
  CompoundTokenDatabase* database_;
  bool substitute_named_;
  TokenQueue output_;
};

}  // namespace pellam::chain
