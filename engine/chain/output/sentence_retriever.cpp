#include "engine/chain/output/sentence_retriever.h"

namespace pellam::chain {

SentenceRetriever::SentenceRetriever(Producer* upstream, TokenAllocator* allocator,
                                     SentenceTokensDatabase* sentences)
    : Filter(upstream, allocator), sentences_(sentences) {}

Token SentenceRetriever::Produce() {
  const Token token = PullUpstream();
  switch (TypeOf(token)) {
    case token_type::kSkippedSent:
      current_.clear();
      break;
    case token_type::kEndOfSentence:
      current_.push_back(token);
      Store(token);
      break;
    case token_type::kEOF:
      if (!current_.empty()) {
        current_.push_back(token);
        Store(token);
      }
      break;
    default:
      current_.push_back(token);
  }
  return token;
}

void SentenceRetriever::Store(Token end) {
  // A copy of its exact size: the collecting buffer keeps its room, so
  // collecting the next sentence allocates nothing.
  sentences_->Store(end, std::vector<Token>(current_.begin(), current_.end()));
  current_.clear();
}

}  // namespace pellam::chain
