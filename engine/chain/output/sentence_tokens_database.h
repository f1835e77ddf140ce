// Keeps, for every sentence of a markup translation, the tokens of its source
// text as they stood after the sentence enders (markup and the end token
// included), keyed by the sentence's end token, so that the terminal consumer
// can rebuild the source text of a translated sentence and measure it.
//
// One database belongs to one chain on one thread: no lock. The terminal
// consumer removes a sentence's list once it has written the sentence.
#pragma once

#include <vector>

#include "engine/chain/markup/compound_token_database.h"

namespace pellam::chain {

class SentenceTokensDatabase final : public CompoundTokenDatabase {
 public:
  // Stores the tokens of the sentence ended by `end` (read back with GetParts).
  void Store(Token end, std::vector<Token> tokens) { Add(end, std::move(tokens)); }
};

}  // namespace pellam::chain
