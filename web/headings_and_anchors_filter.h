// The stages that pick out what headings-and-anchors pages translate.
//
// HeadingsAndAnchorsFilter brackets the content of every A, DT, H1 to H6
// and TITLE element with a StartTranslating and a StopTranslating token.
// An element ends at its end tag, at markup it cannot contain, or at the
// end of the page; the elements do not nest (a start tag of the set inside
// an open one passes unbracketed).
//
// HandADontCopyFilter drops the start and end tags whose element is
// DONTCOPY or has a TRANSLATEATTRIBUTES list of its own (IMG, AREA and
// APPLET in the built-in scheme; an APPLET's content stays).
//
// Both borrow upstream, tags, allocator and store; they run on their
// chain's thread.
#pragma once

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::web {

class HeadingsAndAnchorsFilter final : public chain::Filter {
 public:
  HeadingsAndAnchorsFilter(chain::Producer* upstream, const chain::MarkupTags* tags,
                           chain::TokenAllocator* allocator, chain::TokenTextStore* store)
      : Filter(upstream, allocator, store), tags_(tags) {}
  chain::Token Produce() override;

 private:
  bool IsBracketed(chain::Token start_tag) const;
  bool Ends(chain::Token token) const;

  const chain::MarkupTags* tags_;
  chain::Token open_ = chain::kNoToken;
  chain::Token pending_ = chain::kNoToken;
};

class HandADontCopyFilter final : public chain::Filter {
 public:
  HandADontCopyFilter(chain::Producer* upstream, const chain::MarkupTags* tags,
                      chain::TokenAllocator* allocator, chain::TokenTextStore* store)
      : Filter(upstream, allocator, store), tags_(tags) {}
  chain::Token Produce() override;

 private:
  const chain::MarkupTags* tags_;
};

}  // namespace pellam::web
