// A character stream over a string given whole at construction. Not
// thread-safe.
#pragma once

#include <string>

#include "engine/chain/input_char_stream.h"

namespace pellam::chain::SentenceLexer {

class InputCharStreamFromString : public InputCharStream {
 public:
  explicit InputCharStreamFromString(std::u16string text) : InputCharStream(std::move(text)) {}

 protected:
  void Refill() override {}
};

}  // namespace pellam::chain::SentenceLexer
