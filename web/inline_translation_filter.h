// InlineTranslationFilter: translates the bracketed elements of a
// headings-and-anchors page one at a time with the engine's synchronous
// Translate, and puts the translation after the element's own text: a
// space, then the translation, inside <FONT COLOR="#803030"> once the body
// has begun (a TITLE's translation stands bare). Every other token passes
// unchanged, so the page itself is copied through.
//
// An element's text is its words joined with one space where white space
// stood, none between two CJK characters (a Japanese heading broken over
// lines stays one phrase); character references count as the characters
// they name. An element with no text is not sent. A failed translation
// leaves its element untranslated.
//
// Borrows upstream, tags, allocator and store and holds a reference to the
// engine; runs on its chain's thread (the engine call is synchronous).
#pragma once

#include <string>

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_tags.h"
#include "platform/com/com_ptr.h"

struct IDispatch;

namespace pellam::web {

// Whether `token` may stand in a page's HEAD: text, references,
// declarations and comments, the HTML start tag, HEAD's own tags and the
// tags HEAD may contain; the first token that is none of these starts the
// body.
bool IsHeadToken(const chain::MarkupTags& tags, const chain::TokenTextStore& store,
                 chain::Token token);

class InlineTranslationFilter final : public chain::Filter {
 public:
  InlineTranslationFilter(chain::Producer* upstream, const chain::MarkupTags* tags,
                          chain::TokenAllocator* allocator, chain::TokenTextStore* store,
                          ComPtr<IDispatch> engine)
      : Filter(upstream, allocator, store), tags_(tags), engine_(std::move(engine)) {}
  chain::Token Produce() override;

 private:
  void Collect(chain::Token token);
  void Append(std::u16string_view text);
  void Flush();
  chain::Token NewToken(chain::TokenType type, std::u16string_view text);

  const chain::MarkupTags* tags_;
  ComPtr<IDispatch> engine_;
  bool in_body_ = false;
  int depth_ = 0;
  std::u16string collected_;
  bool space_pending_ = false;
  chain::TokenQueue output_;
};

}  // namespace pellam::web
