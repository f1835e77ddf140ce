// Cuts a UTF-16 string into the tokens the plain-text sentence rule looks at
// (SentenceEndInString), each with a standard token type.
//
// The scanner is hand-written over char16_t and keeps the meaning of a
// longest-match rule table: at each position every rule that can start with
// the current code unit is tried, each returning the length of its longest
// match; the longest wins, and on equal lengths the rule listed first wins.
// Rules that need to see what follows a token (a word's period that is only
// inside the word between two letters, a number's comma that only counts
// before a digit, the punctuation a URL may not end in) look ahead without
// taking the looked-at units into the token. Rules in priority order:
//   1 sentence stop U+3002/U+FF1F/U+FF01 [closing bracket [space]]  EndOfSentence
//   2 closing bracket U+300D/U+FF09/U+FF5D/U+FF3D + space           EndOfSentence
//   3 closing bracket + LF + space                                   EndOfSentence
//   4 one geometric shape U+25A0..U+25FF                             EndOfSentence
//   5 one character of a non-Latin script, CJK or fullwidth form     Word
//   6 "."  7 "?" "!" ":" ";"  8 brackets  9-12 quotes  13 one or two dashes
//   14 bullet  15 "+"  16 separator line  17 "*" or "**"  18 run of blanks
//   19 line break  20 U+0001  21 "%END%"  22 "%CONT%" (either case)
//   23 Latin word, number, digit sequence, e-mail address, URL or path
//   24 any other single unit, or "++"                                Word
// Within rule 23 equal lengths go to number, digit sequence, internet name,
// word, in that order. "Space" in rules 1-3 is U+0020 or U+3000.
//
// Borrows the text, which must outlive the scanner. Not thread-safe; one
// scanner per call.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/chain/sentence_end_scanner.h"
#include "engine/chain/token.h"

namespace pellam::chain {

class SentenceEndFromStringLexer {
 public:
  struct Lexeme {
    TokenType type;      // kEOF at the end of the text
    std::size_t start;   // position of the first code unit
    std::size_t length;  // 0 at the end of the text
  };

  explicit SentenceEndFromStringLexer(std::u16string_view text) : text_(text) {}

  // The next token; kEOF with length 0 once the text is used up. Inline:
  // the sentence rule calls it once per token.
  Lexeme Next() {
    if (pos_ >= text_.size()) return {token_type::kEOF, text_.size(), 0};
    const std::size_t p = pos_;
    sentence_scanner::Match match = sentence_scanner::Scan(sentence_scanner::Rules(text_), p);
    pos_ = p + match.length;
    return {match.type, p, match.length};
  }

  // Passes over the plain tokens that come next, unseen: "Word" tokens of
  // letters alone or of one character of another script, and "Space" tokens
  // of U+0020 alone. Next then goes on at the first other token.
  void SkipPlainTokens() { pos_ = sentence_scanner::SkipPlainTokens(text_, pos_); }

 private:
  std::u16string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace pellam::chain
