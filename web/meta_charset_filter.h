// MetaCharsetFilter: a chain stage that makes every META element of a page
// that names a character set name UTF-8, the set the proxy writes pages
// in: the charset parameter of a Content-Type CONTENT, and a charset
// attribute of its own. Other tokens pass unchanged.
// Borrows upstream, tags, allocator and store; runs on its chain's thread.
#pragma once

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::web {

class MetaCharsetFilter final : public chain::Filter {
 public:
  MetaCharsetFilter(chain::Producer* upstream, const chain::MarkupTags* tags,
                    chain::TokenAllocator* allocator, chain::TokenTextStore* store)
      : Filter(upstream, allocator, store), tags_(tags) {}
  chain::Token Produce() override;

 private:
  const chain::MarkupTags* tags_;
};

}  // namespace pellam::web
