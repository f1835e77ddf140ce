// The stages of one markup translation and their wiring, from the client's
// source to its sink:
//
//   head producer, SGMLTokenizer, HTMLRefSubstituter, HTMLNoTranslateFilter,
//   NoTranslateFilter, HTMLSentenceEnder (plain sources only), sentence
//   ender, SentenceRetriever, HTMLStateRecorder, translation filter,
//   HTMLAnnotator, HTMLCharSetFilter, tag translator, HTMLStartOfBodyFilter,
//   NoTranslateExpander, terminal consumer.
//
// The chain owns the generic stages, the element state tracker and the
// database of untranslated regions; the owner of the chain supplies the
// engine-backed stages (sentence ender, translation filter, tag translator),
// the terminal consumer and everything the stages share (allocator, text
// store, markup tags, annotation store, sentence and reference databases),
// all of which must outlive the chain.
//
// Runs on the thread that steps it. Connect wires the stages once the owner
// has set its own; every setter leaves the chain unconnected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/chain/markup/compound_token_database.h"
#include "engine/chain/markup/html_no_translate_filter.h"
#include "engine/chain/markup/html_ref_substituter.h"
#include "engine/chain/markup/html_sentence_ender.h"
#include "engine/chain/markup/html_state_recorder.h"
#include "engine/chain/markup/markup_scheme_error_sink.h"
#include "engine/chain/markup/markup_state_store.h"
#include "engine/chain/markup/no_translate_filter.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/markup/word_annotation_store.h"
#include "engine/chain/output/html_annotator.h"
#include "engine/chain/output/html_char_set_filter.h"
#include "engine/chain/output/html_start_of_body_filter.h"
#include "engine/chain/output/no_translate_expander.h"
#include "engine/chain/output/sentence_retriever.h"
#include "engine/chain/output/sentence_tokens_database.h"
#include "engine/chain/terminal_consumer.h"

namespace pellam::chain {

// What the chain borrows from its owner.
struct SGMLChainResources {
  Producer* head = nullptr;
  TokenAllocator* allocator = nullptr;
  TokenTextStore* store = nullptr;
  MarkupTags* tags = nullptr;
  WordAnnotationStore* annotations = nullptr;
  SentenceTokensDatabase* sentences = nullptr;
  CompoundTokenDatabase* references = nullptr;
};

class SGMLTranslationChain {
 public:
  // `context`: the open elements a previous translation ended in (the
  // tracker's serialized form); `plain_source`: the source delivers text,
  // not whole sentences, so the HTML sentence ender runs.
  SGMLTranslationChain(const SGMLChainResources& resources,
                       const std::vector<std::u16string>& context, std::u16string_view base_url,
                       bool plain_source);
  SGMLTranslationChain(const SGMLTranslationChain&) = delete;
  SGMLTranslationChain& operator=(const SGMLTranslationChain&) = delete;

  void SetSentenceEnder(Filter* stage);
  void SetTranslationFilter(Filter* stage);
  void SetTagTranslator(Filter* stage);
  void SetTerminalConsumer(TerminalConsumer* consumer);
  // "builtin://" or "file:///" location of the markup scheme; empty: none.
  void SetMarkupSchemeURL(std::string url) { scheme_url_ = std::move(url); }
  const std::string& markup_scheme_url() const { return scheme_url_; }

  // Fills the markup tags from the scheme location (nothing for an empty
  // one); problems go to `sink`, which may be null.
  void LoadMarkupScheme(MarkupSchemeErrorSink* sink);
  // Wires the stages; throws std::logic_error when one of the owner's is
  // missing.
  void Connect();
  bool connected() const { return connected_; }

  HTMLAnnotator& GetAnnotator() { return annotator_; }
  const CompoundTokenDatabase& no_translate_database() const { return regions_; }

 private:
  SGMLChainResources resources_;
  bool plain_source_;
  bool connected_ = false;
  std::string scheme_url_;
  CompoundTokenDatabase regions_;
  MarkupStateStore tracker_;
  SGMLTokenizer tokenizer_;
  HTMLRefSubstituter references_filter_;
  HTMLNoTranslateFilter no_translate_marks_;
  NoTranslateFilter no_translate_filter_;
  HTMLSentenceEnder html_sentence_ender_;
  Filter* sentence_ender_ = nullptr;
  SentenceRetriever sentence_retriever_;
  HTMLStateRecorder state_recorder_;
  Filter* translation_filter_ = nullptr;
  HTMLAnnotator annotator_;
  HTMLCharSetFilter char_set_filter_;
  Filter* tag_translator_ = nullptr;
  HTMLStartOfBodyFilter start_of_body_filter_;
  NoTranslateExpander no_translate_expander_;
  TerminalConsumer* terminal_consumer_ = nullptr;
};

}  // namespace pellam::chain
