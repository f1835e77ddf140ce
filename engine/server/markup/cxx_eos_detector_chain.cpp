/*
 * Wires the stages that read one markup sentence, from the character stream through the
 * breaking-element ender to the plain-text sentence rule.
 */
#include "engine/server/markup/cxx_eos_detector_chain.h"

namespace pellam::engine {

CxXEOSDetectorChain::CxXEOSDetectorChain(chain::SentenceLexer::InputCharStream* stream,
                                         std::string scheme_location,
                                         chain::MarkupSchemeErrorSink* errors)
    : head_(stream, nullptr, nullptr),
      chain_(&head_, std::move(scheme_location), errors),
      sentence_ender_(&chain_.html_sentence_ender(), &chain_.allocator(), &chain_.text_store()) {
  // Comes last because sentence_ender_ is itself built on parts of chain_.
  chain_.SetRecorderUpstream(&sentence_ender_);
}

}  // namespace pellam::engine
