#include "engine/chain/output/sentence_retriever.h"

#include <utility>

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
    case token_type::kEndOfSentence: {
      current_.push_back(token);
      const std::size_t size = current_.size();
      sentences_->Store(token, std::move(current_));
      current_.clear();
      // The next sentence is likely about as long: room for it at once.
      current_.reserve(size);
      break;
    }
    case token_type::kEOF:
      if (!current_.empty()) {
        current_.push_back(token);
        sentences_->Store(token, std::move(current_));
        current_.clear();
      }
      break;
    default:
      current_.push_back(token);
  }
  return token;
}

}  // namespace pellam::chain
