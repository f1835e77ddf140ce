// The head of a markup chain over a string: the text as "Word" tokens of at
// most a given number of characters each (one by default, as the client
// sources deliver it), then end tokens. Control tokens may be placed at
// character positions; they come out between the words at that position.
// Every character, NUL included, is delivered.
//
// Borrows allocator and store. Runs on one thread.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/chain/producer.h"

namespace pellam::chain {

class StringTokenSource final : public Producer {
 public:
  StringTokenSource(std::u16string text, TokenAllocator* allocator, TokenTextStore* store,
                    std::size_t word_length = 1);
  // Delivers a token of `type` before the character at `position` (at the end
  // when `position` is the text's length). Words are cut at such positions.
  void AddControlToken(std::size_t position, TokenType type);
  Token Produce() override;

 private:
  std::u16string text_;
  std::size_t word_length_;
  std::size_t position_ = 0;
  std::multimap<std::size_t, TokenType> controls_;
};

}  // namespace pellam::chain
