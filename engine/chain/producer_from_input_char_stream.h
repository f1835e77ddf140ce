// The head of a small token chain over a character stream: one "Word" token
// per character, its text the character, then "EOF" tokens at the end of the
// input. Borrows the stream, allocator and store. Runs on one thread.
#pragma once

#include "engine/chain/input_char_stream.h"
#include "engine/chain/producer.h"

namespace pellam::chain::SentenceLexer {

class ProducerFromInputCharStream : public Producer {
 public:
  ProducerFromInputCharStream(InputCharStream* stream, TokenAllocator* allocator,
                              TokenTextStore* store)
      : Producer(allocator, store), stream_(stream) {}

  Token Produce() override;

 private:
  InputCharStream* stream_;
};

}  // namespace pellam::chain::SentenceLexer
