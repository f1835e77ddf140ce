// The filter of the markup chain after which every sentence ends with an
// "EndOfSentence" or "EOF" token: it hands out, sentence by sentence, the
// tokens a subclass's FillQueue decides make up the next sentence. A
// disabled ender (for sources that deliver whole sentences) passes every
// token through unchanged.
//
// Borrows upstream, allocator and store. Runs on the thread that steps its
// chain; exceptions of FillQueue pass out of Produce, and tokens already
// queued are then lost with the chain.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/chain/filter.h"

namespace pellam::chain {

class SGMLSentenceEnder : public Filter {
 public:
  Token Produce() override;

  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }

 protected:
  SGMLSentenceEnder(Producer* upstream, TokenAllocator* allocator, TokenTextStore* store)
      : Filter(upstream, allocator, store) {}

  // Appends the tokens of at least one sentence, or one end-of-input token,
  // to queue(), which is empty when it is called.
  virtual void FillQueue() = 0;

  // A vector read from the front: filled once per sentence, read once per
  // token.
  std::vector<Token>& queue() { return queue_; }
  // Tokens pulled from upstream beyond the last sentence handed out; the
  // next FillQueue starts with them.
  TokenQueue& pending() { return pending_; }

 private:
  bool enabled_ = true;
  TokenQueue pending_;
  std::vector<Token> queue_;
  std::size_t next_ = 0;  // the next token of queue_ to hand out
};

}  // namespace pellam::chain
