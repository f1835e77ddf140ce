// The head of the markup chain over a client's source object: "Word" tokens
// whose texts are the source's characters in runs (a converted line break
// is a run of its own), then "EOF" tokens at the end
// of the input (the source is asked again at each further Produce). In
// sentence mode each piece the source returns is followed by an
// "EndOfSentence" token. Line breaks arrive as LF: CR LF and a lone CR
// become one LF, also when a chunk ends with the CR and the next one starts
// with the LF.
// What each handed-out character stood for in the client's text is
// remembered where the two differ (a converted line break, an LF dropped
// after a CR that ended the previous chunk), so that the text a sentence
// consumed can be given back as the client delivered it.
// Runs on the thread of its chain; only RequestStop may be called from
// another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/chain/producer.h"
#include "engine/chain/source/translation_source_reader.h"

namespace pellam::chain {

class ProducerFromITranslationSource : public Producer {
 public:
  // Throws HresultException(E_INVALIDARG) for a null source and
  // HresultException(E_NOINTERFACE) when it is no source. The text store is set
  // afterwards with SetTextStore.
  ProducerFromITranslationSource(IUnknown* source, TokenAllocator* allocator, bool sentence_mode);

  // Throws UserCanceledException once a stop was requested (tokens already
  // made are dropped) and HresultException when the source fails.
  Token Produce() override;

  void SetSentenceMode(bool on) { sentence_mode_ = on; }
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  // Characters handed out in tokens so far (line breaks counted after
  // conversion).
  [[nodiscard]] std::int64_t CharactersConsumed() const { return consumed_; }
  // The characters the client delivered for those handed out so far.
  [[nodiscard]] std::int64_t CharactersDelivered() const { return consumed_ + extra_delivered_; }

  // A handed-out character (by its position, counted as CharactersConsumed
  // counts) and the client's text it stands for.
  struct DeliveredText {
    std::int64_t position;
    std::u16string text;
  };
  // The characters in [from, to) whose delivered text is not the character
  // itself, ascending.
  [[nodiscard]] std::vector<DeliveredText> DeliveredDifferences(std::int64_t from,
                                                                std::int64_t to) const;

 private:
  void Fill();
  void ReadChunk();

  TranslationSourceReader reader_;
  std::u16string chunk_;
  std::size_t position_ = 0;
  std::int64_t consumed_ = 0;
  // Positions in the current chunk of the line breaks that came as CR LF
  // (true) or as a lone CR (false), ascending.
  std::vector<std::pair<std::size_t, bool>> chunk_breaks_;
  std::size_t next_break_ = 0;
  // An LF after a CR that ended the previous chunk was dropped; it is
  // delivered with the next character handed out, or with the CR when the
  // input ends there.
  bool dropped_lf_ = false;
  std::map<std::int64_t, std::u16string> delivered_;
  std::int64_t extra_delivered_ = 0;
  TokenQueue pending_;
  std::atomic<bool> stop_{false};
  bool sentence_mode_;
  // The last chunk of characters ended with a CR, now an LF.
  bool after_cr_ = false;
};

}  // namespace pellam::chain
