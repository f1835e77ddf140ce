// The last stage of a chain. Its owner calls Step until it returns false;
// each Step pulls at least one token through the whole chain. It borrows its
// upstream and the chain's text store. Runs on the thread that steps it.
#pragma once

#include "engine/chain/consumer.h"
#include "engine/chain/token_text_store.h"

namespace pellam::chain {

class TerminalConsumer : public Consumer {
 public:
  virtual void SetTextStore(TokenTextStore* store) { store_ = store; }

  // Consumes at least one token; true asks the owner to call again.
  virtual bool Step() = 0;

 protected:
  explicit TerminalConsumer(Producer* upstream = nullptr, TokenTextStore* store = nullptr)
      : Consumer(upstream), store_(store) {}

  TokenTextStore* store_;
};

}  // namespace pellam::chain
