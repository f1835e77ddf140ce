// The producing side of a chain stage: hands out one token per Produce. A
// producer borrows the chain's allocator and text store; it owns neither.
// A stage runs on the thread that steps its chain.
#pragma once

#include "engine/chain/token.h"
#include "engine/chain/token_allocator.h"
#include "engine/chain/token_text_store.h"

namespace pellam::chain {

class Producer {
 public:
  virtual ~Producer() = default;
  Producer(const Producer&) = delete;
  Producer& operator=(const Producer&) = delete;

  virtual void SetTokenAllocator(TokenAllocator* allocator) { allocator_ = allocator; }
  virtual void SetTextStore(TokenTextStore* store) { store_ = store; }

  // The next token. Exceptions (a stop, a failing source) pass through
  // unchanged; tokens a stage held back are lost with the chain.
  virtual Token Produce() = 0;

 protected:
  explicit Producer(TokenAllocator* allocator = nullptr, TokenTextStore* store = nullptr)
      : allocator_(allocator), store_(store) {}

  TokenAllocator* allocator_;
  TokenTextStore* store_;
};

}  // namespace pellam::chain
