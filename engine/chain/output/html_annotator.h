// Puts the markup of the source back around the translated words. For every
// translated word it finds the word's first source token (through the word
// annotations of its sentence; a word split into one target token per source
// token takes each token's own), asks the element state tracker which
// elements were open at that token, and emits the end and start tags that
// move from the markup of the previous output token to that one. Start tags
// come out as the source's own tokens, end tags as the source's where the
// tracker knows them, else new ones; an element the input closed only by the
// end tag of an enclosing one gets no end tag of its own. An element whose
// words the engine moved apart stays open over the words between them, so
// that it comes out once, when what those words open nests inside it; but
// Latin text the engine passed through keeps its own markup, and the
// element is rebuilt around its words on either side of it.
// Markup that enclosed no text travels, once, with the token it was attached to, and
// before the white space that followed it in the source, unless a word
// carried it already; markup of the
// sentence that no word carried comes out before or after the translation. Source tokens passed
// on untranslated (the white space around a sentence's text) keep the
// markup open at them, and uncarried markup keeps its place among them.
//
// What follows the last sentence of the input (white space, line ends,
// closing markup) is passed on as it stood, so the end of a document is not
// lost, and every element the end of input was not inside is closed.
// Preserved references are not passed on: the character that stands for one
// carries it to the output, so it is written once.
//
// Borrows upstream, markup tags, allocator, store, annotation store and
// tracker, which it lets forget each sentence it has rebuilt. Runs on the
// thread that steps its chain; one sentence per refill.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_state_store.h"
#include "engine/chain/markup/markup_tags.h"
#include "engine/chain/markup/word_annotation_store.h"

namespace pellam::chain {

class HTMLAnnotator final : public Filter {
 public:
  HTMLAnnotator(Producer* upstream, const MarkupTags* tags, TokenAllocator* allocator,
                TokenTextStore* store, const WordAnnotationStore* annotations,
                MarkupStateStore* tracker);

  // The markup open where the input starts (the tracker's GetOpenElements);
  // a trailing token that is no markup (its empty "Word") is dropped.
  void SetStartState(std::vector<Token> tokens);
  Token Produce() override;

 private:
  // The words of one sentence as the annotator asks about them: each "Word"
  // token made for a word, by serial, with the word's source token for it
  // (none for a word without source tokens), in the order of the words.
  class Annotations {
   public:
    Annotations() = default;
    // Takes the words of a sentence in place of the last one's.
    void Assign(const std::vector<WordAnnotation>& words);
    // Whether `token` was made for one of the words.
    bool IsTarget(Token token) const;
    // The source token of the first word with source tokens that `token`
    // was made for: its word's first, or the one paired with it when the
    // word has one target token per source token; and whether that word was
    // written as its source text.
    bool FindSource(Token token, Token& source, bool* as_source = nullptr) const;

   private:
    struct Target {
      Serial serial;
      Token source;
      bool has_source;
      bool as_source;
    };
    // By serial; a serial made for several words in their order.
    std::vector<Target> targets_;
  };

  // Where each of a sentence's recorded tokens stands among them, by serial
  // (a serial recorded twice: its first place). A sentence's serials lie
  // close together: a table from the lowest serial holds the places, unless
  // the serials spread too wide, when sorted pairs are searched by halves.
  class Places {
   public:
    // Takes the recorded tokens of a sentence in place of the last one's.
    void Assign(const std::vector<Token>& recorded);
    std::optional<std::size_t> Of(Token token) const;

   private:
    // The widest spread of serials, per recorded token, kept in a table: the
    // table then takes no more room than the sorted pairs.
    static constexpr std::size_t kTableSpread = 4;
    Serial lowest_ = 0;
    // By serial from lowest_: the place plus one, 0 for none.
    std::vector<std::uint32_t> table_;
    // When the serials spread wider: (serial, place), sorted by serial.
    std::vector<std::pair<Serial, std::size_t>> sorted_;
  };

  void Refill();
  void ProcessSentence(Token end, const Annotations& annotations);
  // The tokens after the last sentence, passed on as they stood.
  void ProcessRemainder(Token end);
  // Transition to the chain open at `token`, when the tracker recorded it.
  void TransitionToChainAt(Token token);
  // Moves the open markup to `state`; true when current_state_ is then
  // `state` as it is.
  bool Transition(const std::vector<Token>& state);
  // Writes the tags that move the open markup from `current` to `next` (both
  // as MakeOpenState leaves them); true when the markup then open is not
  // `next` as given, which is then set to it.
  bool Switch(const std::vector<Token>& current, std::vector<Token>& next);
  // Whether a token after the one at hand in the sentence is inside `open`.
  bool NeededLater(Token open) const;
  // Whether `token` is an empty element, a declaration, a reference or of
  // type 0 that was emitted before; else remembers it.
  bool AlreadyEmitted(Token token);
  // Writes `token` after the markup attached to it, or, for a token that is
  // no markup, to `source`, its word's source token (or itself).
  void EmitToken(Token token, Token source);
  void EmitAttachedMarkup(Token token, Token source);
  void AddUnemittedMarkup();
  // Markup that stood before white space passed on at the start of the
  // sentence, but came out after it (carried by the first word), is moved
  // back in front of it.
  void KeepMarkupBeforeLeadingSpace();
  bool ParsesAsMarkup(Token token, MarkupKind* kind = nullptr) const {
    return MarkupTags::IsMarkupToken(token) && ParsesMarkupText(token, kind);
  }
  bool ParsesMarkupText(Token token, MarkupKind* kind) const;
  // A token that is no markup and whose text is all white space.
  bool IsBlankText(Token token) const;
  // A reference the substitution kept as markup (type 69) beside its
  // character.
  bool IsPreservedReference(Token token) const;
  // Leaves the elements of `tokens` still open, sorted by serial.
  void MakeOpenState(std::vector<Token>& tokens) const;

  const MarkupTags* tags_;
  const WordAnnotationStore* annotations_;
  MarkupStateStore* tracker_;
  std::deque<Token> pending_;
  std::vector<Token> sentence_output_;
  TokenQueue output_;
  std::vector<Token> current_state_;
  std::set<Serial> emitted_;
  // Serials of the tokens written as parts of attachment chains.
  std::set<Serial> attached_emitted_;
  // The tracker's chain open in the output, when the open markup is one of
  // them unchanged; current_state_ is then not kept up to date.
  std::optional<MarkupStateStore::ChainKey> current_key_;
  // While a sentence is rebuilt: its tokens' open chains, one per run of
  // tokens in the same chain with the index of the run's last token, and the
  // index of the token at hand.
  struct ChainUse {
    MarkupStateStore::ChainKey key;
    std::size_t last;
  };
  std::vector<ChainUse> chain_uses_;
  std::size_t position_ = 0;
  // While a sentence is rebuilt: whether the word at hand is Latin text
  // written as its source, which keeps its own markup and no other.
  bool as_source_ = false;
  // While a sentence is rebuilt: the source token of each of its tokens
  // (the token itself when it has none), by index, and whether the token is
  // Latin text written as that source.
  std::vector<Token> sources_;
  std::vector<char> as_sources_;
  // While a sentence is rebuilt: the tokens the tracker recorded for it, and
  // where each stands among them.
  std::vector<Token> recorded_;
  Places places_;
  // Room the rebuilding of a sentence works in, kept from one sentence to
  // the next: its words, the white space before its first word, the
  // earliest markup place of KeepMarkupBeforeLeadingSpace, and the markup
  // recorded for it, written and missing of AddUnemittedMarkup.
  Annotations words_;
  std::vector<Token> leading_;
  std::vector<std::size_t> earliest_;
  std::vector<Token> wanted_;
  std::vector<Token> present_;
  std::vector<Token> missing_;
  // Room of EmitAttachedMarkup: the attachment chain at hand and the white
  // space after each of its tokens in the source; of
  // TransitionToChainAt and Switch: the elements of the chains left and
  // entered, those to close and to open, and the end tags written.
  std::vector<Token> attached_;
  std::vector<std::size_t> after_;
  std::vector<Token> from_only_;
  std::vector<Token> to_only_;
  std::vector<Token> to_close_;
  std::vector<Token> to_open_;
  std::vector<Serial> closers_;
};

}  // namespace pellam::chain
