// The pass-through filter that feeds a MarkupStateStore: every token it
// passes is recorded, except the markup of DONTCOPY elements, which is
// therefore never rebuilt around translations.
//
// Borrows upstream, markup tags, allocator, store and tracker. Runs on the
// thread that steps its chain.
#pragma once

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_state_store.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class HTMLStateRecorder final : public Filter {
 public:
  HTMLStateRecorder(Producer* upstream, const MarkupTags* tags, TokenAllocator* allocator,
                    TokenTextStore* store, MarkupStateStore* tracker);
  Token Produce() override;

 private:
  bool ShouldRecord(Token token) const;

  const MarkupTags* tags_;
  MarkupStateStore* tracker_;
};

}  // namespace pellam::chain
