// ShowBothFormatter: the stage of an interlinear page. It takes the
// translated page (tokenized) from upstream and reads the page as it was a
// second time, as the engine read it, through its own tokenizer; it writes
// the page as it was, block by block, each block followed by the block's
// translation: "<BR>" and the translated text inside
// <FONT COLOR="#803030">, then the tag that ends the block.
//
// Blocks are aligned on the breaking tags of the scheme (and on "no
// translate" tokens of the translation): each breaking tag of the
// translation is looked for among the next breaking tags of the page; tags
// that come in another order are held until a later tag pairs them again.
// The translation keeps only its text and its character references: its
// inline markup (links among them) reaches the browser as text only. No
// FONT element before the body starts, no "<BR>" inside a SELECT or right
// after a P or BR, and none of it for a block whose translation is only
// white space. When the page's side ends first, the rest of the
// translation goes into the last block; when the translation ends first,
// the rest of the page is written as it was.
//
// Borrows upstream, tags (those of the page's side, also for every tag
// test), allocator and store; runs on the thread that steps its chain.
// What the reader raises passes out of Produce.
#pragma once

#include <utility>
#include <vector>

#include "engine/chain/filter.h"
#include "engine/chain/markup/html_tag_translator.h"
#include "engine/chain/markup/markup_tags.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "web/text_producer.h"

namespace pellam::web {

class ShowBothFormatter final : public chain::Filter {
 public:
  // `untranslated` gives the page as it was, piece by piece, empty at its end.
  ShowBothFormatter(chain::Producer* translated, TextProducer::Reader untranslated,
                    chain::MarkupTags* tags, chain::TokenAllocator* allocator,
                    chain::TokenTextStore* store);
  chain::Token Produce() override;

 private:
  using Tokens = std::vector<chain::Token>;
  using Pair = std::pair<chain::Token, Tokens>;  // a breaking tag and the block before it

  bool IsBreaking(chain::Token token) const;
  bool IsReference(chain::Token token) const;
  bool Matches(chain::Token first, chain::Token second) const;
  bool Align(chain::Token tag);
  chain::Token NextUntranslated();
  void WriteUntranslated(const Tokens& tokens);
  void WriteHeldUntranslated(std::size_t count, bool with_last_tag);
  void FlushTranslation(std::vector<Tokens*> lists);
  void FlushTranslation();
  void Queue(chain::Token token, bool inserted = false);
  chain::Token NewToken(chain::TokenType type, std::u16string_view text);

  const chain::MarkupTags* tags_;
  TextProducer source_;
  chain::SGMLTokenizer source_tokens_;
  chain::HTMLTagTranslator attributes_;  // the scheme's attribute rules, nothing translated
  bool source_ended_ = false;
  Tokens translated_;
  Tokens untranslated_;
  std::vector<Pair> held_translated_;
  std::vector<Pair> held_untranslated_;
  bool body_started_ = false;
  bool outside_select_ = true;
  bool last_not_paragraph_ = true;
  chain::TokenQueue output_;
};

}  // namespace pellam::web
