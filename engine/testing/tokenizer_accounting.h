// Runs the SGML tokenizer over a text and checks that it accounts for every
// input code unit: the texts of its tokens, in order, add up to the input;
// every control token placed in the input comes out once; the stream ends
// with an end token within a bounded number of tokens. Shared by the tests
// and the fuzz target.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

struct TokenizerRun {
  std::u16string text;
  std::size_t word_length = 1;
  // Character positions before which an "EndOfSentence" token is placed.
  std::vector<std::size_t> controls;
};

// An empty string when every unit was accounted for, else what went wrong.
std::string CheckTokenizerAccounting(const TokenizerRun& run, const MarkupTags& tags);

}  // namespace pellam::chain
