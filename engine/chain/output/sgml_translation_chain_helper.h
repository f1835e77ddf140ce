// The owner of one markup translation: holds the client's source, sink and
// progress objects and everything the chain's stages share (allocator, text
// store, markup tags, annotation store, sentence and reference databases,
// head producer, terminal consumer), builds the SGMLTranslationChain and
// runs it from the first character of the source to the last sentence
// written. A subclass supplies the engine-backed stages, the markup scheme
// and the base URL (ConfigureChain, GetBaseURL).
//
// Constructed, Run once and destroyed on one thread; RequestStop may be
// called from any other thread while the owner is alive, and makes the head
// producer raise UserCanceledException at its next token. Every exception of
// the chain (a stop, a failing client call, a stage's failure) leaves Run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/chain/markup/compound_token_database.h"
#include "engine/chain/markup/markup_scheme_error_sink.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/markup/word_annotation_store.h"
#include "engine/chain/output/sentence_tokens_database.h"
#include "engine/chain/output/sgml_terminal_consumer.h"
#include "engine/chain/output/sgml_translation_chain.h"
#include "engine/chain/source/producer_from_translation_source.h"
#include "engine/chain/token_allocator.h"
#include "engine/chain/token_text_store.h"

namespace pellam::chain {

class SGMLTranslationChainHelper {
 public:
  // Raises HresultException for a null source or one that is no source.
  // `last_serial`: the last token serial the chain may issue; a document
  // that needs more makes Run raise TokenSerialsExhausted.
  SGMLTranslationChainHelper(IUnknown* source, IUnknown* sink, IUnknown* progress,
                             std::vector<std::u16string> context,
                             Serial last_serial = TokenAllocator::kLastSerial);
  virtual ~SGMLTranslationChainHelper();
  SGMLTranslationChainHelper(const SGMLTranslationChainHelper&) = delete;
  SGMLTranslationChainHelper& operator=(const SGMLTranslationChainHelper&) = delete;

  void Run();
  void RequestStop() { head_.RequestStop(); }

 protected:
  // Sets the chain's sentence ender, translation filter and tag translator
  // and its markup-scheme location.
  virtual void ConfigureChain(SGMLTranslationChain& chain) = 0;
  // The URL the document's BASE element points at; empty: none.
  virtual std::u16string GetBaseURL() const { return {}; }
  // Where problems of the markup scheme are reported; null: nowhere.
  virtual MarkupSchemeErrorSink* SchemeErrorSink() { return nullptr; }

  // Whether the source delivers whole sentences.
  bool SourceHasSentences() const;

  TokenAllocator allocator_;
  TokenTextStore store_;
  WordAnnotationStore annotations_;
  SentenceTokensDatabase sentences_;
  CompoundTokenDatabase references_;
  SGMLMarkupTags tags_;

 private:
  ComPtr<IUnknown> source_;
  std::vector<std::u16string> context_;
  ProducerFromITranslationSource head_;
  SGMLTerminalConsumer consumer_;
  std::unique_ptr<SGMLTranslationChain> chain_;
};

}  // namespace pellam::chain
