/*
 * Queues one sentence of tokens at a time, cut by the plain-text rule, and makes sure a closing
 * token follows it.
 */
#include "engine/server/markup/cxx_sentence_ender.h"

#include <stdexcept>

#include "engine/chain/eof_exception.h"

namespace pellam::engine {

using chain::Token;
namespace token_type = chain::token_type;

void CxXSentenceEnder::FillQueue() {
  chain::Producer* upstream = GetUpstream();
  if (upstream == nullptr) throw std::logic_error("sentence ender pulled before it was connected");
  std::vector<Token> sentence;
  try {
    sentence = grabber_.SplitTokensAtSentenceEnd(pending(), *upstream, *store_);
  } catch (const chain::SentenceLexer::EOFException&) {
    // Input that ends before a sentence starts becomes a token here, so the stages downstream see
    // no exception.
    queue().push_back(allocator_->NewToken(token_type::kEOF));
    return;
  }
  queue().insert(queue().end(), sentence.begin(), sentence.end());
  // A run of word and full stop gains an EndOfSentence; a run already closed by EOF is queued
  // unchanged.
  const chain::TokenType last = sentence.empty() ? 0 : chain::TypeOf(sentence.back());
  if (last != token_type::kEOF && last != token_type::kEndOfSentence)
    queue().push_back(allocator_->NewToken(token_type::kEndOfSentence));
}

}  // namespace pellam::engine
