// Records the source tokens of every sentence in the chain's
// SentenceTokensDatabase before the sentence is translated: everything since
// the last sentence end, stored under the sentence's "EndOfSentence" token. A
// "SkippedSent" token discards what was collected. Tokens after the last
// sentence end are stored under the first end-of-input token, so that the
// remainder of a document can be measured too.
//
// Passes every token on unchanged. Borrows upstream, allocator and database.
// Runs on the thread that steps its chain.
#pragma once

#include <vector>

#include "engine/chain/filter.h"
#include "engine/chain/output/sentence_tokens_database.h"

namespace pellam::chain {

class SentenceRetriever final : public Filter {
 public:
  SentenceRetriever(Producer* upstream, TokenAllocator* allocator,
                    SentenceTokensDatabase* sentences);
  Token Produce() override;

 private:
  // Stores the collected tokens under `end` and starts the next sentence.
  void Store(Token end);

  SentenceTokensDatabase* sentences_;
  std::vector<Token> current_;
};

}  // namespace pellam::chain
