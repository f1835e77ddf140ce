/*
 * Prepares and runs one markup translation over stores that it owns. The constructor wires the
 * head producer and the consumer to the shared stores. Run then asks whether the source delivers
 * sentences, builds the chain, lets the subclass configure it and steps the consumer until Step
 * returns false.
 */
#include "engine/chain/output/sgml_translation_chain_helper.h"

#include <utility>

namespace pellam::chain {

SGMLTranslationChainHelper::SGMLTranslationChainHelper(IUnknown* source, IUnknown* sink,
                                                       IUnknown* progress,
                                                       std::vector<std::u16string> context,
                                                       Serial last_serial)
    : allocator_(last_serial),
      source_(source),
      context_(std::move(context)),
      head_(source, &allocator_, false),
      consumer_(sink, nullptr, &store_, progress) {
  tags_.set_text_store(&store_);
  head_.SetTextStore(&store_);
  consumer_.SetSentenceTokensDatabase(&sentences_);
  consumer_.SetAnnotationStore(&annotations_);
  consumer_.SetCompoundTokenDatabase(&references_);
  consumer_.SetSourceProducer(&head_);
}

// chain_ is the last member declared, so it is destroyed first, while the stores and the head
// producer it was given pointers to still exist.
SGMLTranslationChainHelper::~SGMLTranslationChainHelper() = default;

bool SGMLTranslationChainHelper::SourceHasSentences() const {
  ComPtr<IPOSSettingTranslationSource> sentences;
  return SUCCEEDED(source_.As(&sentences)) && sentences;
}

void SGMLTranslationChainHelper::Run() {
  const bool has_sentences = SourceHasSentences();
  head_.SetSentenceMode(has_sentences);
  const SGMLChainResources resources{&head_,        &allocator_, &store_,     &tags_,
                                     &annotations_, &sentences_, &references_};
  chain_ =
      std::make_unique<SGMLTranslationChain>(resources, context_, GetBaseURL(), !has_sentences);
  ConfigureChain(*chain_);
  chain_->SetTerminalConsumer(&consumer_);
  // The region database belongs to the chain, so the consumer can get it only once the chain is
  // built.
  consumer_.SetNoTranslateDatabase(&chain_->no_translate_database());
  if (!chain_->connected()) chain_->Connect();
  chain_->LoadMarkupScheme(SchemeErrorSink());
  while (consumer_.Step()) {
  }
}

}  // namespace pellam::chain
