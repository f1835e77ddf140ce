/*
 * Gathers the tokens of a region into one new token and hands it on through a queue, which Produce
 * empties before it pulls from upstream again.
 */
#include "engine/chain/markup/no_translate_filter.h"

#include <utility>

namespace pellam::chain {

NoTranslateFilter::NoTranslateFilter(Producer* upstream, TokenAllocator* allocator,
                                     CompoundTokenDatabase* database)
    : Filter(upstream, allocator), database_(database) {}

void NoTranslateFilter::Close() {
  if (depth_ > 0) --depth_;
  // An inner end leaves the depth above 0 and keeps collecting; a region without tokens yields no
  // token.
  if (depth_ > 0 || collected_.empty()) return;
  const Token region = allocator_->NewToken(token_type::kNoTranslate);
  database_->Add(region, std::move(collected_));
  collected_.clear();
  output_.push_back(region);
}

Token NoTranslateFilter::Produce() {
  while (output_.empty()) {
    const Token token = PullUpstream();
    switch (TypeOf(token)) {
      case token_type::kEOF:
        // Ends all nested levels at once. From depth 2, Close alone would only reach 1 and leave
        // the collected tokens unsent.
        depth_ = 0;
        Close();
        output_.push_back(token);
        break;
      case token_type::kStopTranslating:
        ++depth_;
        break;
      case token_type::kStartTranslating:
        Close();
        break;
      default:
        // Outside a region a token passes straight on (nothing is queued
        // before it while the loop runs).
        if (depth_ == 0) return token;
        collected_.push_back(token);
    }
  }
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

}  // namespace pellam::chain
