// Writes the characters of translated text that the markup scheme's
// character-reference table names as references ("&" name ";"), so that an
// ampersand or a less-than sign in a translation cannot read as markup.
// Markup tokens (tags, references, comments) pass unchanged.
//
// Borrows upstream, markup tags, allocator and store. Runs on the thread that
// steps its chain. A token's text is replaced only when a character changed.
#pragma once

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class HTMLCharSetFilter final : public Filter {
 public:
  HTMLCharSetFilter(Producer* upstream, const MarkupTags* tags, TokenAllocator* allocator,
                    TokenTextStore* store);
  Token Produce() override;

 private:
  bool IsParsedMarkup(Token token) const;

  const MarkupTags* tags_;
};

}  // namespace pellam::chain
