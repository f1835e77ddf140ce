// Marks every element flagged DONTTRANSLATE in the markup scheme with a
// "StopTranslating" token before its start tag and a "StartTranslating"
// token after the markup that ends it: its matching end tag, or the first tag
// the element may not contain. Regions do not nest here: a second start tag
// of the element inside a region is content, and so is the end tag that
// closes it (CODE inside CODE ends with the outer end tag); another element
// flagged so is ordinary content.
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
  // Whether `token` (inside the region) ends it; counts the region's
  // element opened and closed inside it.
  bool ClosesRegion(Token token);

  const MarkupTags* tags_;
  Token held_ = kNoToken;
  Token open_ = 0;
  // Start tags of the region's element open inside it, its own included.
  int depth_ = 0;
};

}  // namespace pellam::chain
