// The sentence-reading chain of the engine server over a character stream:
// an SGMLEOSDetectorChain whose head reads the stream character by character
// and in which a CxXSentenceEnder cuts runs of text by the plain-text
// sentence rule after the breaking-element ender. Built for one markup
// sentence and destroyed; the stream is borrowed and read ahead, so its
// owner resets it to where the sentence ends.
// One thread; exceptions of the stream and the scheme loader pass out.
#pragma once

#include <string>

#include "engine/chain/input_char_stream.h"
#include "engine/chain/markup/sgml_eos_detector_chain.h"
#include "engine/chain/producer_from_input_char_stream.h"
#include "engine/server/markup/cxx_sentence_ender.h"

namespace pellam::engine {

class CxXEOSDetectorChain {
 public:
  CxXEOSDetectorChain(chain::SentenceLexer::InputCharStream* stream, std::string scheme_location,
                      chain::MarkupSchemeErrorSink* errors);
  CxXEOSDetectorChain(const CxXEOSDetectorChain&) = delete;
  CxXEOSDetectorChain& operator=(const CxXEOSDetectorChain&) = delete;

  // The source text of the next sentence; empty at the end of the text.
  std::u16string GrabNextSentence() { return chain_.GrabNextSentence(); }

 private:
  chain::SentenceLexer::ProducerFromInputCharStream head_;
  chain::SGMLEOSDetectorChain chain_;
  CxXSentenceEnder sentence_ender_;
};

}  // namespace pellam::engine
