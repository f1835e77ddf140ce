#include "engine/chain/markup/sgml_sentence_ender.h"

namespace pellam::chain {

Token SGMLSentenceEnder::Produce() {
  if (!enabled_) return PullUpstream();
  while (queue_.empty()) FillQueue();
  const Token token = queue_.front();
  queue_.pop_front();
  return token;
}

}  // namespace pellam::chain
