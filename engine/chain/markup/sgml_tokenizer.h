// The first filter of every markup chain. It re-scans the characters of the
// upstream "Word" tokens and produces one markup token per tag, declaration,
// processing instruction, comment or reference (types 69, 70, 71), one
// "Word" per character of ordinary text, a "TokenBreak" after the markup of
// every BREAKING element, and the upstream's control tokens again at the
// character position where they arrived. Comments and the content of atomic
// elements (TREATASEMPTY) are folded into one token each.
//
// The texts of the tokens it makes, in output order, add up exactly to the
// scanned text. After the end of input it keeps producing end tokens.
//
// Borrows its upstream, markup tags, allocator and text store. Runs on the
// thread that steps its chain; holds no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_tags.h"
#include "engine/chain/markup/sgml_scanner.h"

namespace pellam::chain {

class SGMLTokenizer final : public Filter {
 public:
  SGMLTokenizer(Producer* upstream, MarkupTags* tags, TokenAllocator* allocator,
                TokenTextStore* store);

  // Sets the tokenizer's and the markup tags' text store.
  void SetTextStore(TokenTextStore* store) override;
  Token Produce() override;

 private:
  struct Piece {
    Token token = 0;
    std::u16string text;
  };
  // One or two tokens made by one NextToken; second.token has type 0 when
  // there is only one.
  struct Pieces {
    Piece first;
    Piece second;
  };

  // Hands the scanner the characters of the upstream "Word" tokens; defers
  // the control tokens in between with their character position.
  std::size_t LexerInput(char16_t* buffer, std::size_t max);
  // One scanner match, with comments and atomic elements folded.
  Pieces NextToken();
  // Puts a "<" that no rule took as markup together with the characters up
  // to the next ">". Returns the pieces Produce goes on with.
  Pieces AssembleTag(Pieces start);
  void RequeueTokens(std::vector<Piece>& collected);
  // Queues the deferred control tokens due at `position`; whether there were
  // any. Inline: asked twice for every character.
  bool FlushControlTokens(std::uint64_t position) {
    bool moved = false;
    while (!deferred_.empty() && deferred_.front().first <= position) {
      output_.push_back(deferred_.front().second);
      deferred_.pop_front();
      moved = true;
    }
    return moved;
  }
  // Stores the text, advances the output position, queues the token and a
  // "TokenBreak" after breaking markup.
  void Emit(const Piece& piece);

  MarkupTags* tags_;
  SGMLScanner scanner_;
  TokenQueue output_;
  // Characters handed to the scanner, and characters of the queued tokens.
  std::uint64_t input_position_ = 0;
  std::uint64_t output_position_ = 0;
  // The rest of an upstream text that did not fit into the scanner's read: a
  // view of the store's text, which stays valid while the store lives.
  std::u16string_view carry_over_;
  std::size_t carry_over_offset_ = 0;
  bool upstream_ended_ = false;
  std::deque<std::pair<std::uint64_t, Token>> deferred_;
};

}  // namespace pellam::chain
