#include "engine/chain/markup/sgml_eos_detector_chain.h"

#include <vector>

#include "engine/chain/markup/markup_scheme_loader.h"

namespace pellam::chain {

void SGMLEOSDetectorChain::SentenceGrabbingConsumer::AppendReferenceText(Token token) {
  std::vector<Token> parts;
  if (references_ == nullptr || !references_->GetParts(token, parts)) {
    grabbed_ += texts_->Text(token);
    return;
  }
  // The parts' own texts, never their parts again: a preserved reference
  // travels on as markup with the reference's serial, whose parts are the
  // empty text that stands for it.
  for (const Token part : parts) grabbed_ += texts_->Text(part);
}

void SGMLEOSDetectorChain::SentenceGrabbingConsumer::AppendSourceText(Token token) {
  // Region tokens and substituted references are new tokens of their own:
  // no serial is a key of both databases.
  std::vector<Token> parts;
  if (regions_ == nullptr || !regions_->GetParts(token, parts)) {
    AppendReferenceText(token);
    return;
  }
  for (const Token part : parts) AppendReferenceText(part);
}

bool SGMLEOSDetectorChain::SentenceGrabbingConsumer::Step() {
  for (;;) {
    const Token token = PullUpstream();
    const TokenType type = TypeOf(token);
    if (type == token_type::kEOF || type == token_type::kEndOfSentence ||
        type == token_type::kUserCancel)
      return false;
    AppendSourceText(token);
  }
}

SGMLEOSDetectorChain::SGMLEOSDetectorChain(Producer* head, std::string scheme_location,
                                           MarkupSchemeErrorSink* errors)
    : scheme_location_(std::move(scheme_location)),
      errors_(errors),
      tracker_(&tags_, &store_, &allocator_),
      tokenizer_(head, &tags_, &allocator_, &store_),
      reference_substituter_(&tokenizer_, &tags_, &allocator_, &store_, &references_),
      html_no_translate_filter_(&reference_substituter_, &tags_, &allocator_, &store_),
      no_translate_filter_(&html_no_translate_filter_, &allocator_, &regions_),
      html_sentence_ender_(&no_translate_filter_, &tags_, &allocator_),
      recorder_(&html_sentence_ender_, &tags_, &allocator_, &store_, &tracker_),
      consumer_(&store_) {
  head->SetTokenAllocator(&allocator_);
  head->SetTextStore(&store_);
  tags_.set_text_store(&store_);
  consumer_.SetUpstream(&recorder_);
  consumer_.SetReferenceDatabase(&references_);
  consumer_.SetNoTranslateDatabase(&regions_);
}

std::u16string SGMLEOSDetectorChain::GrabNextSentence() {
  if (!scheme_location_.empty())
    MarkupSchemeLoader().Load(tags_, scheme_location_, &store_, errors_);
  consumer_.Reset();
  consumer_.Step();
  return consumer_.GrabbedText();
}

}  // namespace pellam::chain
