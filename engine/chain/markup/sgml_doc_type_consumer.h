// The document-type reader: finds the identifier in an SGML document's
// document type declaration, which selects the document's markup scheme
// through the user's SGML catalog. The public identifier after "PUBLIC" is
// returned, or the system identifier after "SYSTEM" when the declaration has
// no "PUBLIC". A declaration inside a comment counts when no real declaration
// precedes it.
//
// Reading stops at the first declaration (even one it cannot take apart) and
// leaves the rest of the text unread. Runs on the calling thread; borrows its
// upstream, tags and store.
#pragma once

#include <string>
#include <string_view>

#include "engine/chain/consumer.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class SGMLDocTypeConsumer final : public Consumer {
 public:
  SGMLDocTypeConsumer(Producer* upstream, const MarkupTags* tags, const TokenTextStore* store);

  // Pulls tokens up to the first document type declaration or the end of the
  // input; the identifier, or empty when none was found.
  std::u16string FindPublicId();

  // The identifier in the text of a "<!DOCTYPE name PUBLIC|SYSTEM 'id'"
  // declaration: the characters between the first character after the
  // keyword's white space and its next occurrence. The keywords are
  // case-sensitive. False, with `id` untouched, when the text has no such
  // declaration.
  static bool ExtractDocTypeId(std::u16string_view text, std::u16string& id);

 private:
  const MarkupTags* tags_;
  const TokenTextStore* store_;
};

// Builds the tokenizer and consumer over `head` (given `allocator` and the
// reader's own text store) and returns FindPublicId.
std::u16string ReadSGMLPublicDocType(Producer& head, TokenAllocator& allocator);

}  // namespace pellam::chain
