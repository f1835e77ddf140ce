// A middle stage of a chain: consumes tokens from its upstream and produces
// tokens for the next stage. A concrete filter implements Produce, returning
// an upstream token unchanged when it has nothing to change, and keeps a
// TokenQueue when one upstream token becomes several. It borrows its
// upstream, allocator and store. Runs on the thread that steps its chain.
#pragma once

#include "engine/chain/consumer.h"
#include "engine/chain/producer.h"

namespace pellam::chain {

class Filter : public Consumer, public Producer {
 protected:
  explicit Filter(Producer* upstream = nullptr, TokenAllocator* allocator = nullptr,
                  TokenTextStore* store = nullptr)
      : Consumer(upstream), Producer(allocator, store) {}
};

}  // namespace pellam::chain
