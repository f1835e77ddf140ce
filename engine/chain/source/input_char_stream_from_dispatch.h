// A character stream over a client's source object: each refill appends the
// next chunk or sentence the source returns, as it is (no newline
// conversion), until the source returns an empty text; part-of-speech arrays
// that come with a sentence are ignored. Releases the source with the stream. Runs on the thread of
// its request; not thread-safe.
#pragma once

#include "engine/chain/input_char_stream.h"
#include "engine/chain/source/translation_source_reader.h"

namespace pellam::chain::SentenceLexer {

class InputCharStreamFromDispatch : public InputCharStream {
 public:
  // Throws HresultException(E_INVALIDARG) for a null source and
  // HresultException(E_NOINTERFACE) when it is no source.
  explicit InputCharStreamFromDispatch(IUnknown* source)
      : reader_(source, PartOfSpeechArrays::kIgnored) {}

 protected:
  // The source is not asked again once it ended the input: each question
  // may cross to another process.
  void Refill() override {
    if (ended_) return;
    const TranslationSourceReader::Piece piece = reader_.Read();
    ended_ = piece.text.empty();
    AppendText(piece.text);
  }

 private:
  TranslationSourceReader reader_;
  bool ended_ = false;
};

}  // namespace pellam::chain::SentenceLexer
