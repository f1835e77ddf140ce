/*
 * Builds the chain in two steps. The constructor links the stages whose neighbours it owns;
 * Connect fills the gaps around the owner's stages, which arrive through the setters. Tokens are
 * then pulled from the terminal consumer's end, each stage asking the one before it. The stages
 * share one allocator, and regions_ links the filter that takes untranslated regions out with the
 * expander that puts them back.
 */
#include "engine/chain/output/sgml_translation_chain.h"

#include <stdexcept>

#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_translation_filter.h"

namespace pellam::chain {

// Each stage takes the address of members declared before it, so the declaration order in the
// class matters. A null upstream marks a stage that Connect has to link.
SGMLTranslationChain::SGMLTranslationChain(const SGMLChainResources& resources,
                                           const std::vector<std::u16string>& context,
                                           std::u16string_view base_url, bool plain_source)
    : resources_(resources),
      plain_source_(plain_source),
      tracker_(resources.tags, resources.store, resources.allocator),
      tokenizer_(resources.head, resources.tags, resources.allocator, resources.store),
      references_filter_(&tokenizer_, resources.tags, resources.allocator, resources.store,
                         resources.references, true),
      no_translate_marks_(&references_filter_, resources.tags, resources.allocator,
                          resources.store),
      no_translate_filter_(&no_translate_marks_, resources.allocator, &regions_),
      html_sentence_ender_(&no_translate_filter_, resources.tags, resources.allocator),
      sentence_retriever_(nullptr, resources.allocator, resources.sentences),
      state_recorder_(&sentence_retriever_, resources.tags, resources.allocator, resources.store,
                      &tracker_),
      annotator_(nullptr, resources.tags, resources.allocator, resources.store,
                 resources.annotations, &tracker_),
      char_set_filter_(nullptr, resources.tags, resources.allocator, resources.store),
      start_of_body_filter_(nullptr, resources.tags, resources.allocator, resources.store),
      no_translate_expander_(nullptr, resources.allocator, &regions_, resources.references) {
  html_sentence_ender_.SetTextStore(resources.store);
  start_of_body_filter_.SetBaseURL(base_url);
  if (!context.empty()) tracker_.LoadContext(context);
}

// Only stores the borrowed pointer and drops the flag, as the other stage setters do; the stages
// keep their old links until Connect runs again.
void SGMLTranslationChain::SetSentenceEnder(Filter* stage) {
  sentence_ender_ = stage;
  connected_ = false;
}

void SGMLTranslationChain::SetTranslationFilter(Filter* stage) {
  translation_filter_ = stage;
  connected_ = false;
}

void SGMLTranslationChain::SetTagTranslator(Filter* stage) {
  tag_translator_ = stage;
  connected_ = false;
}

void SGMLTranslationChain::SetTerminalConsumer(TerminalConsumer* consumer) {
  terminal_consumer_ = consumer;
  connected_ = false;
}

// Fills the same markup tags object that the stages were given at construction, so they need no
// new wiring afterwards.
void SGMLTranslationChain::LoadMarkupScheme(MarkupSchemeErrorSink* sink) {
  if (scheme_url_.empty()) return;
  MarkupSchemeLoader().Load(*resources_.tags, scheme_url_, resources_.store, sink);
}

// Checks the owner's stages before touching a link, so a throw leaves the wiring as it was. It can
// be called again after a stage is replaced.
void SGMLTranslationChain::Connect() {
  if (sentence_ender_ == nullptr || translation_filter_ == nullptr || tag_translator_ == nullptr ||
      terminal_consumer_ == nullptr)
    throw std::logic_error("markup chain connected before its stages were set");
  // For sources that deliver whole sentences the HTML sentence ender is bypassed, though it stays
  // constructed. The cast gives both branches of the conditional a common type.
  sentence_ender_->SetUpstream(plain_source_ ? static_cast<Producer*>(&html_sentence_ender_)
                                             : &no_translate_filter_);
  sentence_retriever_.SetUpstream(sentence_ender_);
  translation_filter_->SetUpstream(&state_recorder_);
  translation_filter_->SetTokenAllocator(resources_.allocator);
  // Other kinds of translation filter are accepted and simply get no state store.
  if (auto* translation = dynamic_cast<SGMLTranslationFilter*>(translation_filter_))
    translation->SetStateStore(&tracker_);
  // The annotator measures the white space around markup in characters:
  // references are written for them only once the markup is back in place.
  annotator_.SetUpstream(translation_filter_);
  char_set_filter_.SetUpstream(&annotator_);
  tag_translator_->SetUpstream(&char_set_filter_);
  start_of_body_filter_.SetUpstream(tag_translator_);
  no_translate_expander_.SetUpstream(&start_of_body_filter_);
  terminal_consumer_->SetUpstream(&no_translate_expander_);
  // Hands over the elements open in the tracker, which include any context loaded by the
  // constructor, so markup continues from where the previous translation ended.
  annotator_.SetStartState(tracker_.GetOpenElements());
  connected_ = true;
}

}  // namespace pellam::chain
