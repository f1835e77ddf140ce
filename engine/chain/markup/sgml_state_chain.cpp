/*
 * Wires the stages into a pull chain and drains it for its side effect: tokens are discarded at
 * the end, while the recorder works on the tracker as they pass. The answer is then read from the
 * tracker, so the scheme, the earlier context, the run and the serialization must follow in that
 * order.
 */
#include "engine/chain/markup/sgml_state_chain.h"

#include "engine/chain/markup/markup_scheme_loader.h"

namespace pellam::chain {

SGMLStateChain::SGMLStateChain(Producer* head, std::string_view location,
                               MarkupSchemeErrorSink* errors)
    : tracker_(&tags_, &store_, &allocator_),
      tokenizer_(head, &tags_, &allocator_, &store_),
      substituter_(&tokenizer_, &tags_, &allocator_, &store_, nullptr, true),
      recorder_(&substituter_, &tags_, &allocator_, &store_, &tracker_),
      consumer_(&recorder_),
      location_(location),
      errors_(errors) {
  tags_.set_text_store(&store_);
  // The head has to share the chain's allocator and store before the first pull, because the later
  // stages work with the same two.
  head->SetTokenAllocator(&allocator_);
  head->SetTextStore(&store_);
}

void SGMLStateChain::LoadMarkupScheme() {
  if (!location_.empty()) MarkupSchemeLoader().Load(tags_, location_, &store_, errors_);
}

void SGMLStateChain::Run() {
  while (consumer_.Step()) {
  }
}

bool SGMLStateChain::NullConsumer::Step() {
  // The end token has already passed through the recorder when this returns false.
  return TypeOf(PullUpstream()) != token_type::kEOF;
}

std::vector<std::u16string> RunSGMLStateChain(Producer& head, std::string_view location,
                                              MarkupSchemeErrorSink* errors,
                                              const std::vector<std::u16string>& previous) {
  SGMLStateChain chain(&head, location, errors);
  // The scheme comes first so that the earlier state is read under the same
  // rules (EMPTY elements) as the text.
  chain.LoadMarkupScheme();
  chain.tracker().LoadContext(previous);
  chain.Run();
  return chain.tracker().SerializeOpenElements();
}

std::vector<std::u16string> RunHTMLStateChain(Producer& head, MarkupSchemeErrorSink* errors,
                                              const std::vector<std::u16string>& previous) {
  return RunSGMLStateChain(head, "builtin://HTMLMarkup", errors, previous);
}

}  // namespace pellam::chain
