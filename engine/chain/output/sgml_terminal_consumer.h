// The terminal consumer of the markup translation chain: writes to the
// client's sink as TerminalConsumerFromITranslationSink does, and knows the
// chain's head producer, so that progress counts the source characters read
// and each sentence's source text gets back the line breaks the client
// delivered (a CR LF counts two, an LF one).
//
// The count of source characters per sentence assumes that the sentences
// reach the sink in source order and together cover the source; a sentence
// the sentence ender skipped is not counted. Runs on the thread that steps
// its chain; borrows the head producer.
#pragma once

#include <cstdint>

#include "engine/chain/output/terminal_consumer_from_translation_sink.h"
#include "engine/chain/source/producer_from_translation_source.h"

namespace pellam::chain {

class SGMLTerminalConsumer final : public TerminalConsumerFromITranslationSink {
 public:
  using TerminalConsumerFromITranslationSink::TerminalConsumerFromITranslationSink;

  // The head producer of the chain; may stay null (no count, LF kept).
  void SetSourceProducer(const ProducerFromITranslationSource* source) { source_ = source; }

 protected:
  std::int32_t CharactersConsumed() const override;
  void RestoreDeliveredLineBreaks(std::u16string& text,
                                  engine::TextOffsetAdjuster& adjuster) override;

 private:
  const ProducerFromITranslationSource* source_ = nullptr;
  // Where the next sentence's source text starts among the characters the
  // head producer handed out.
  std::int64_t position_ = 0;
};

}  // namespace pellam::chain
