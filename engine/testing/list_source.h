// A producer for the chain's tests: a fixed list of tokens, then tokens of
// the end of input from the allocator. The list may be filled until the
// first Produce. One thread.
#pragma once

#include <utility>
#include <vector>

#include "engine/chain/producer.h"
#include "engine/chain/token_allocator.h"

namespace pellam::chain::testing {

class ListSource final : public Producer {
 public:
  explicit ListSource(TokenAllocator* allocator) : Producer(allocator) {}
  ListSource(std::vector<Token> list, TokenAllocator* allocator)
      : Producer(allocator), tokens(std::move(list)) {}

  Token Produce() override {
    if (next_ < tokens.size()) return tokens[next_++];
    return allocator_->NewToken(token_type::kEOF);
  }

  std::vector<Token> tokens;

 private:
  std::size_t next_ = 0;
};

}  // namespace pellam::chain::testing
