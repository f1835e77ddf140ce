// The head of the markup chain over a client's source object: one "Word"
// token per character, its text the character, then "EOF" tokens at the end
// of the input (the source is asked again at each further Produce). In
// sentence mode each piece the source returns is followed by an
// "EndOfSentence" token. Line breaks arrive as LF: CR LF and a lone CR
// become one LF, also when a chunk ends with the CR and the next one starts
// with the LF.
// Runs on the thread of its chain; only RequestStop may be called from
// another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/chain/producer.h"
#include "engine/chain/translation_source_reader.h"

namespace pellam::chain {

class ProducerFromITranslationSource : public Producer {
 public:
  // Throws ComCallError(E_INVALIDARG) for a null source and
  // ComCallError(E_NOINTERFACE) when it is no source. The text store is set
  // afterwards with SetTextStore.
  ProducerFromITranslationSource(IUnknown* source, TokenAllocator* allocator, bool sentence_mode);

  // Throws UserCanceledException once a stop was requested (tokens already
  // made are dropped) and ComCallError when the source fails.
  Token Produce() override;

  void SetSentenceMode(bool on) { sentence_mode_ = on; }
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  // Characters handed out as tokens so far (line breaks counted after
  // conversion).
  [[nodiscard]] std::int64_t CharactersConsumed() const { return consumed_; }

 private:
  void Fill();
  void ReadChunk();

  TranslationSourceReader reader_;
  std::u16string chunk_;
  std::size_t position_ = 0;
  std::int64_t consumed_ = 0;
  TokenQueue pending_;
  std::atomic<bool> stop_{false};
  bool sentence_mode_;
  // The last chunk of characters ended with a CR, now an LF.
  bool after_cr_ = false;
};

}  // namespace pellam::chain
