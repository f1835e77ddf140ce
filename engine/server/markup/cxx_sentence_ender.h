// The sentence ender of the engine server's markup chains: the plain-text
// sentence rule decides where a run of tokens ends (SentenceGrabber), and a
// fresh "EndOfSentence" is appended unless the sentence already ends with
// one or with "EOF". At the end of input it gives out an "EOF" token.
//
// Borrows upstream, allocator and store. Runs on the thread that steps its
// chain; exceptions of the upstream pass out of Produce.
#pragma once

#include "engine/chain/markup/sgml_sentence_ender.h"
#include "engine/chain/sentence_grabber.h"

namespace pellam::engine {

class CxXSentenceEnder final : public chain::SGMLSentenceEnder {
 public:
  CxXSentenceEnder(chain::Producer* upstream, chain::TokenAllocator* allocator,
                   chain::TokenTextStore* store)
      : SGMLSentenceEnder(upstream, allocator, store) {}

 protected:
  void FillQueue() override;

 private:
  // Keeps the texts of the tokens after each sentence for the next one.
  chain::SentenceGrabber grabber_;
};

}  // namespace pellam::engine
