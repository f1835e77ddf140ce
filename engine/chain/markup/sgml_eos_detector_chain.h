// A small self-contained markup chain that reads the next sentence of a text
// without translating it: tokenizer, reference substitution, the no-translate
// filters, the breaking-element sentence ender and the state recorder, ending
// in a consumer that joins the source text of the tokens up to the first
// sentence end. The result is source text: a substituted reference or a
// no-translate region counts as the characters it was written with, so the
// result's length is the number of source characters the sentence covers.
//
// The chain borrows the head producer (which it gives its own allocator and
// text store) and the error sink; it owns everything else. By default the
// state recorder pulls from the breaking-element ender; SetRecorderUpstream
// puts a further stage between them (one that pulls from
// html_sentence_ender()). One chain is built for one text, asked for a
// sentence and destroyed, on one thread; exceptions of its stages and of the
// scheme loader pass out of GrabNextSentence.
#pragma once

#include <string>

#include "engine/chain/markup/compound_token_database.h"
#include "engine/chain/markup/html_no_translate_filter.h"
#include "engine/chain/markup/html_ref_substituter.h"
#include "engine/chain/markup/html_sentence_ender.h"
#include "engine/chain/markup/html_state_recorder.h"
#include "engine/chain/markup/markup_scheme_error_sink.h"
#include "engine/chain/markup/markup_state_store.h"
#include "engine/chain/markup/no_translate_filter.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/terminal_consumer.h"
#include "engine/chain/token_allocator.h"
#include "engine/chain/token_text_store.h"

namespace pellam::chain {

class SGMLEOSDetectorChain {
 public:
  // Joins the source texts of the tokens it pulls until an "EOF",
  // "EndOfSentence" or "UserCancel" token, which adds nothing.
  class SentenceGrabbingConsumer final : public TerminalConsumer {
   public:
    explicit SentenceGrabbingConsumer(const TokenTextStore* texts) : texts_(texts) {}

    // Either may be null: its compound tokens then count as their own text.
    void SetReferenceDatabase(const CompoundTokenDatabase* database) { references_ = database; }
    void SetNoTranslateDatabase(const CompoundTokenDatabase* database) { regions_ = database; }
    void Reset() { grabbed_.clear(); }
    std::u16string GrabbedText() const { return grabbed_; }

    // Grabs one sentence; always false.
    bool Step() override;

   private:
    // The source text of `token`: a no-translate region's tokens, a
    // substituted reference's parts, or the token's own text.
    void AppendSourceText(Token token);
    void AppendReferenceText(Token token);

    const TokenTextStore* texts_;
    const CompoundTokenDatabase* references_ = nullptr;
    const CompoundTokenDatabase* regions_ = nullptr;
    std::u16string grabbed_;
  };

  // `scheme_location` names the markup scheme for the loader ("builtin://..."
  // or "file:///..."); empty loads none. `errors` may be null.
  SGMLEOSDetectorChain(Producer* head, std::string scheme_location, MarkupSchemeErrorSink* errors);
  SGMLEOSDetectorChain(const SGMLEOSDetectorChain&) = delete;
  SGMLEOSDetectorChain& operator=(const SGMLEOSDetectorChain&) = delete;

  // The source text of the next sentence; empty at the end of the text.
  std::u16string GrabNextSentence();

  Producer& html_sentence_ender() { return html_sentence_ender_; }
  void SetRecorderUpstream(Producer* upstream) { recorder_.SetUpstream(upstream); }
  TokenAllocator& allocator() { return allocator_; }
  TokenTextStore& text_store() { return store_; }

 private:
  std::string scheme_location_;
  MarkupSchemeErrorSink* errors_;
  SGMLMarkupTags tags_;
  TokenAllocator allocator_;
  TokenTextStore store_;
  MarkupStateStore tracker_;
  CompoundTokenDatabase regions_;
  CompoundTokenDatabase references_;
  SGMLTokenizer tokenizer_;
  HTMLRefSubstituter reference_substituter_;
  HTMLNoTranslateFilter html_no_translate_filter_;
  NoTranslateFilter no_translate_filter_;
  HTMLSentenceEnder html_sentence_ender_;
  HTMLStateRecorder recorder_;
  SentenceGrabbingConsumer consumer_;
};

}  // namespace pellam::chain
