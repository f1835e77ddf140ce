/*
 * Hands out queued tokens in order, calling FillQueue again while the queue is empty.
 */
#include "engine/chain/markup/sgml_sentence_ender.h"

namespace pellam::chain {

Token SGMLSentenceEnder::Produce() {
  if (!enabled_) return PullUpstream();
  while (next_ == queue_.size()) {
    queue_.clear();
    next_ = 0;
    FillQueue();
  }
  return queue_[next_++];
}

}  // namespace pellam::chain
