// The last filter before the terminal consumer: replaces every "NoTranslate"
// token by the tokens it stands for, so that an untranslated region reaches
// the output as it stood in the source. Characters inside the region that a
// reference stood for are written as that reference again (when a
// character-reference database is given), so no "&amp;" of the source turns
// into a bare "&". A "NoTranslate" token without an entry produces nothing.
//
// Borrows upstream, allocator and databases. Runs on the thread that steps
// its chain.
#pragma once

#include "engine/chain/filter.h"
#include "engine/chain/markup/compound_token_database.h"

namespace pellam::chain {

class NoTranslateExpander final : public Filter {
 public:
  // `references` may be null: parts are then queued as they are.
  NoTranslateExpander(Producer* upstream, TokenAllocator* allocator,
                      const CompoundTokenDatabase* regions,
                      const CompoundTokenDatabase* references = nullptr);
  Token Produce() override;

 private:
  void QueuePart(Token part);

  TokenQueue output_;
  const CompoundTokenDatabase* regions_;
  const CompoundTokenDatabase* references_;
};

}  // namespace pellam::chain
