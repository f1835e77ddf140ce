// Marks every element flagged DONTTRANSLATE in the markup scheme with a
// "StopTranslating" token before its start tag and a "StartTranslating"
// token after the markup that ends it: its matching end tag, or the first tag
// the element may not contain. Regions do not nest here: a second such start
// tag inside a region is ordinary content.
//
// Borrows upstream, markup tags, allocator and store. Runs on the thread
// that steps its chain. A region still open at the end of input is passed on
// without "StartTranslating".
#pragma once

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class HTMLNoTranslateFilter final : public Filter {
 public:
  HTMLNoTranslateFilter(Producer* upstream, const MarkupTags* tags, TokenAllocator* allocator,
                        TokenTextStore* store);
  Token Produce() override;

 private:
  // Whether `token` (inside the region) ends it.
  bool ClosesRegion(Token token) const;

  const MarkupTags* tags_;
  Token held_ = kNoToken;
  Token open_ = 0;
};

}  // namespace pellam::chain
