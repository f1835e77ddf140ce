// The end of a markup translation chain: pulls the translated tokens sentence
// by sentence and hands each finished sentence to the client, through
// IFancyTranslationSink::WriteSentence (with the sentence's source length and
// its word ranges, parts of speech and dictionary information, newlines as
// CR LF) when the sink object offers it, else through
// ITranslationSink::WriteCharacters as plain text (newlines as LF). After each
// sentence it reports progress, at most once per notification interval.
//
// The source text of a fancy sentence is rebuilt from the tokens the chain's
// SentenceTokensDatabase kept for it, with compound tokens (character
// references, untranslated regions) spelt out, so that `inputTextConsumed`
// counts the source characters the sentence used. Tokens after the last
// sentence end are written as a last sentence, so the end of a document
// (white space, line ends, closing markup) is not lost.
//
// Runs on the thread that steps its chain; client callbacks are made on that
// thread. Borrows upstream, text store and databases; owns its references to
// the client's objects. A failing sink call is raised as HresultException and
// the sentence counts as not written; a failing progress call switches
// progress off and is not raised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/chain/markup/compound_token_database.h"
#include "engine/chain/markup/word_annotation_store.h"
#include "engine/chain/output/sentence_tokens_database.h"
#include "engine/chain/terminal_consumer.h"
#include "engine/chain/text_offset_adjuster.h"
#include "engine/chain/word_alignment.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam::chain {

class TerminalConsumerFromITranslationSink : public TerminalConsumer {
 public:
  // `sink` is asked for both sink interfaces (either may be missing);
  // `progress`, when not null, for ISimpleTranslationProgress and its
  // notification frequency (a negative or unreadable one turns progress off).
  TerminalConsumerFromITranslationSink(IUnknown* sink, Producer* upstream, TokenTextStore* store,
                                       IUnknown* progress);

  // Set by the chain owner before the first Step; each may stay null.
  void SetCompoundTokenDatabase(const CompoundTokenDatabase* references) {
    references_ = references;
  }
  void SetNoTranslateDatabase(const CompoundTokenDatabase* regions) { regions_ = regions; }
  // The sentence and word records of a sentence are removed once the
  // sentence is written: nothing asks for them again.
  void SetAnnotationStore(WordAnnotationStore* annotations) { annotations_ = annotations; }
  void SetSentenceTokensDatabase(SentenceTokensDatabase* sentences) { sentences_ = sentences; }

  // Writes every sentence of the input and returns false at its end.
  bool Step() override;

 protected:
  virtual Token NextToken() { return PullUpstream(); }
  // The count progress reports; 0 unless a subclass knows the head producer.
  virtual std::int32_t CharactersConsumed() const { return 0; }
  // Gives the line breaks (LF) of a sentence's rebuilt source text the form
  // the client delivered them in, telling `adjuster` of each change. The
  // default keeps LF.
  virtual void RestoreDeliveredLineBreaks(std::u16string& text,
                                          engine::TextOffsetAdjuster& adjuster);

 private:
  struct Span {
    std::int32_t start;
    std::int32_t length;
  };
  // Where each token's text lies in a rebuilt text, by the token's serial; a
  // token that appears twice is found where it first appears. Filled in text
  // order, then sorted once, then looked up.
  class Offsets {
   public:
    void Clear() { entries_.clear(); }
    void Add(Serial serial, Span span) {
      entries_.push_back({serial, static_cast<std::uint32_t>(entries_.size()), span});
    }
    void Sort();
    // Null when the serial is not there. Only once sorted.
    [[nodiscard]] const Span* Find(Serial serial) const;

   private:
    struct Entry {
      Serial serial;
      std::uint32_t order;  // of addition: the first one wins
      Span span;
    };
    std::vector<Entry> entries_;
  };

  void FlushSentence(const std::vector<Token>& tokens);
  void AppendTokenTexts(const std::vector<Token>& tokens, std::u16string& text,
                        Offsets* offsets) const;
  // The text of a source token with compound tokens spelt out.
  void AppendSourceText(Token token, std::u16string& text) const;
  void AppendReferenceText(Token token, std::u16string& text) const;
  void WriteFancySentence(const std::vector<Token>& tokens);
  void NoteProgress();

  ComPtr<ITranslationSink> plain_sink_;
  ComPtr<IFancyTranslationSink> fancy_sink_;
  ComPtr<ISimpleTranslationProgress> progress_;
  std::uint64_t interval_ms_ = 0;
  std::optional<std::uint64_t> last_notification_;
  std::int32_t characters_consumed_ = 0;
  const CompoundTokenDatabase* references_ = nullptr;
  const CompoundTokenDatabase* regions_ = nullptr;
  WordAnnotationStore* annotations_ = nullptr;
  SentenceTokensDatabase* sentences_ = nullptr;
  // The buffers of a sentence, kept from one sentence to the next so that
  // the sentences and their words are written without allocations of their
  // own: the text given to the sink, and for a fancy sink the source text,
  // the places of the tokens in both, the source tokens and the word records.
  std::u16string text_;
  std::u16string source_text_;
  Offsets output_offsets_;
  Offsets source_offsets_;
  std::vector<Token> source_tokens_;
  std::vector<engine::SharedWordEntry> entries_;
  std::vector<engine::WordRange> source_ranges_;
  std::vector<engine::WordRange> target_ranges_;
};

}  // namespace pellam::chain
