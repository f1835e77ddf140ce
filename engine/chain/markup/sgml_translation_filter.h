// The stage where the markup chain meets the engine: it gathers one sentence
// from upstream, leaves out its element markup, has the remaining text
// translated (Translate, supplied by a subclass) and replaces the sentence by
// "Word" tokens carrying the translation, followed by the sentence's end
// token. For every translated word it stores in the annotation store, under
// the end token's serial, which source tokens the word came from and which
// "Word" tokens carry it, so that later stages can put the markup back
// around the translated words.
//
// A "NoTranslate" token (a region the engine must not see) has no text of its
// own and is produced as it came: before the translation when it led the
// sentence, after it otherwise. White space before the first and after the
// last text of a sentence is not translated either: its own tokens are
// produced in their places, so that later stages keep it where it stood
// relative to the markup. Given the chain's element state tracker, the filter
// also keeps the white space inside preformatted elements (PRE, LISTING,
// XMP) in place, but for single spaces between words: the text is translated
// in pieces between it.
//
// Every character of the translation is produced exactly once and in order.
// Target ranges of the word records are cut to the translation; a range that
// overlaps one before it keeps only its part beyond, and an empty one or one
// wholly covered by earlier ranges makes no token. A word is annotated only
// when its source ranges select at least one source token. A word written as
// its source text (WrittenAsSource) whose source tokens stand in different
// markup gets one target token per source token, in order, so that each can
// go back into its own markup. Each annotation tells whether its word was
// written as its source text (with no change of script).
//
// A subclass may have sentences gathered ahead of the one produced
// (GatherAhead): each text is then shown to Foresee as soon as its sentence
// is gathered, before it is translated; the tokens produced are the same.
//
// Borrows upstream, allocator, store, annotation store and markup tags. Runs
// on the thread that steps its chain; exceptions of Translate pass out of
// Produce and the sentence's tokens are lost with the chain.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_state_store.h"
#include "engine/chain/markup/markup_tags.h"
#include "engine/chain/markup/word_annotation_store.h"
#include "engine/chain/word_alignment.h"

namespace pellam::chain {

class SGMLTranslationFilter : public Filter {
 public:
  Token Produce() override;
  // The tracker that recorded the tokens this filter reads (may be null).
  void SetStateStore(const MarkupStateStore* tracker);

 protected:
  SGMLTranslationFilter(Producer* upstream, TokenAllocator* allocator, TokenTextStore* store,
                        WordAnnotationStore* annotations, const MarkupTags* tags);

  // Gathers up to `sentences` sentences ahead of the one produced (none
  // unless set), each handed to Foresee as it is gathered.
  void GatherAhead(std::size_t sentences) { sentences_ahead_ = sentences; }
  // Called with each text Translate will be given, as soon as its sentence
  // is gathered, in order; does nothing unless overridden.
  virtual void Foresee(std::u16string_view text);
  // Called likewise with the text of each element markup token as its
  // sentence is gathered; does nothing unless overridden.
  virtual void ForeseeMarkup(std::u16string_view tag);

  // The translation of a sentence's text (not empty) and its word records,
  // whose ranges count characters of `text` and of `translation`.
  virtual void Translate(std::u16string_view text, std::u16string& translation,
                         engine::WordAlignments& words) = 0;
  // Takes the word records of a translation once its output is built; lets
  // them go here unless overridden.
  virtual void Discard(engine::WordAlignments words);
  // Whether a word's translation `target` is its source text `source`
  // written again, character for character: here the same text, white space
  // possibly written as other white space. A subclass whose engine changes
  // the script of what it passes through takes such text as well. Asked only
  // of a word whose source tokens stand in different markup.
  virtual bool WrittenAsSource(std::u16string_view source, std::u16string_view target) const;

 private:
  // A run of a sentence's text tokens: translated as one text when its text
  // is not empty, passed on as it stands otherwise.
  struct Piece {
    std::vector<Token> tokens;
    std::u16string text;
    std::vector<std::size_t> ends;  // where each token's text ends in `text` (when translated)
  };
  // One sentence: the white-space tokens and no-translate regions before its
  // first and after its last text, in order; the pieces of its text; the
  // regions between its texts; and its end token.
  struct Sentence {
    std::vector<Token> leading;
    std::vector<Piece> pieces;
    std::vector<Token> inner_regions;
    std::vector<Token> trailing;
    Token end = kNoToken;
  };

  // The sentence's tokens but its element markup, each with its text (none
  // for a no-translate region), read from the store once, and whether it
  // stays in place (a no-translate region, or only white space).
  struct Item {
    Token token;
    std::u16string_view text;
    bool stays;
  };

  // One target range of one word, cut to the translation.
  struct Insertion {
    std::size_t start;
    std::size_t end;
    std::size_t word;   // index of the word record
    std::size_t order;  // among the ranges of the piece, as the words gave them
  };

  Sentence GatherSentence();
  // GatherSentence, each of its texts foreseen.
  Sentence GatherForeseen();
  // Appends the tokens of `sentence` to the output, translated, and stores
  // its words' annotations.
  void Emit(const Sentence& sentence);
  // A token inside a preformatted element (PRE, LISTING, XMP).
  bool IsPreformatted(Token token) const;
  // Appends the translation's tokens to the output and its words'
  // annotations to `annotations`.
  void BuildOutputTokens(const Piece& piece, std::u16string_view translation,
                         const engine::WordAlignments& words,
                         std::vector<WordAnnotation>& annotations);
  // Appends to `selected` the tokens of `piece` whose texts overlap
  // [start, start + length) of its text (an empty text counts when it stands
  // inside the range); `ends` holds where each token's text ends.
  static void SelectTokensInRange(const Piece& piece, const std::vector<std::size_t>& ends,
                                  std::size_t start, std::size_t length,
                                  std::vector<Token>& selected);
  Token MakeWordToken(std::u16string_view text);
  // Whether the source tokens of one word, none of them empty, do not all
  // stand in the same markup: another open element, or attached markup.
  bool MarkupChangesWithin(const std::vector<Token>& sources);

  WordAnnotationStore* annotations_;
  const MarkupTags* tags_;
  const MarkupStateStore* tracker_ = nullptr;
  // Whether each open chain asked about is inside a preformatted element.
  mutable std::unordered_map<MarkupStateStore::ChainKey, bool> preformatted_;
  TokenQueue output_;
  std::size_t sentences_ahead_ = 0;
  std::deque<Sentence> ahead_;  // gathered, not yet produced, in order
  // GatherSentence's working lists, kept so that a sentence costs no
  // allocation of its own.
  std::vector<Item> items_;
  std::vector<char> kept_;
  // BuildOutputTokens's, likewise: each word as it is built (handed on to
  // the annotations) and its source text, and MarkupChangesWithin's chains.
  std::vector<Insertion> insertions_;
  std::vector<WordAnnotation> built_;
  std::vector<Token> first_only_;
  std::vector<Token> only_;
  std::vector<Token> attached_;
  std::u16string source_text_;
};

}  // namespace pellam::chain
