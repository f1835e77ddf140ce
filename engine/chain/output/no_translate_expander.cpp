/*
 * Expands in two lookups: Produce fetches a region's parts from regions_, and QueuePart swaps each
 * part that has an entry in references_ for its written tokens. output_ is drained before upstream
 * is pulled again.
 */
#include "engine/chain/output/no_translate_expander.h"

#include <vector>

namespace pellam::chain {

NoTranslateExpander::NoTranslateExpander(Producer* upstream, TokenAllocator* allocator,
                                         const CompoundTokenDatabase* regions,
                                         const CompoundTokenDatabase* references)
    : Filter(upstream, allocator), regions_(regions), references_(references) {}

void NoTranslateExpander::QueuePart(Token part) {
  std::vector<Token> written;
  if (references_ != nullptr && references_->GetParts(part, written)) {
    output_.insert(output_.end(), written.begin(), written.end());
  } else {
    output_.push_back(part);
  }
}

Token NoTranslateExpander::Produce() {
  // Loops because a region may yield no tokens; front() is reached only with something queued.
  while (output_.empty()) {
    const Token token = PullUpstream();
    if (TypeOf(token) != token_type::kNoTranslate) return token;
    std::vector<Token> parts;
    if (regions_->GetParts(token, parts))
      for (const Token part : parts) QueuePart(part);
  }
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

}  // namespace pellam::chain
