// Puts "EndOfSentence" tokens around the markup of every BREAKING element and
// around every "NoTranslate" token, so that no sentence runs across a
// paragraph, cell or list-item boundary or a no-translate region. Two
// boundaries in a row share one "EndOfSentence".
//
// Borrows upstream, markup tags (texts are read through their store) and
// allocator. Runs on the thread that steps its chain.
#pragma once

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class HTMLSentenceEnder final : public Filter {
 public:
  HTMLSentenceEnder(Producer* upstream, const MarkupTags* tags, TokenAllocator* allocator);
  Token Produce() override;

 private:
  // Asked of every token: the type alone answers for all but markup.
  bool IsBoundary(Token token) const {
    if (TypeOf(token) == token_type::kNoTranslate) return true;
    return MarkupTags::IsMarkupToken(token) && IsBreakingMarkup(token);
  }
  bool IsBreakingMarkup(Token token) const;

  const MarkupTags* tags_;
  TokenQueue output_;
  bool after_end_ = false;
};

}  // namespace pellam::chain
