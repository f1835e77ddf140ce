/*
 * Gathers the source text of one marked-up sentence by pulling tokens through a line of filters.
 * The consumer at the tail pulls from the recorder, which sits on the sentence ender, the two
 * no-translate filters, the reference substituter, the tokenizer and the caller's head. The stages
 * share one allocator, and the databases handed to the substituter and the no-translate filter are
 * the ones the consumer reads to turn a token back into its source text.
 */
#include "engine/chain/sgml_eos_detector_chain.h"

#include <vector>

#include "engine/chain/markup_scheme_loader.h"

namespace pellam::chain {
namespace {

// A no-translate region holds substituted references, whose parts hold the
// reference itself: two levels. One more is allowed; beyond that a database
// entry would be cyclic, and the token then counts as its own text.
constexpr int kMaxExpansionDepth = 3;

}  // namespace

// Looks a token up as a reference first, then as a region; one found in neither adds its own text.
// With a region at depth 0 and a reference at 1, the reference's parts at 2 are still looked up.
void SGMLEOSDetectorChain::SentenceGrabbingConsumer::AppendSourceText(Token token, int depth) {
  std::vector<Token> parts;
  if (depth < kMaxExpansionDepth &&
      ((references_ != nullptr && references_->GetParts(token, parts)) ||
       (regions_ != nullptr && regions_->GetParts(token, parts)))) {
    for (const Token part : parts) AppendSourceText(part, depth + 1);
    return;
  }
  grabbed_ += texts_->Text(token);
}

bool SGMLEOSDetectorChain::SentenceGrabbingConsumer::Step() {
  // One call takes a whole sentence: the loop leaves only at an end or cancel token, which is
  // consumed but adds no text.
  for (;;) {
    const Token token = PullUpstream();
    const TokenType type = TypeOf(token);
    if (type == token_type::kEOF || type == token_type::kEndOfSentence ||
        type == token_type::kUserCancel)
      return false;
    AppendSourceText(token, 0);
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
  // The head is built by the caller, so it must get the chain's allocator and store before the
  // first pull.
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
