// DictSourceFixupTranslationSink: the output engine's sink in a composite
// translation. It passes each translated sentence on to the client's sink
// with word information that describes the whole chain: the n-th sentence
// of the output engine is paired with the n-th sentence the input engine
// stored in the splitter sink, and each word's source ranges and the upper
// 16 bits of its source part of speech are taken from the input word whose
// target covers the word's first source position (no such word: no source
// ranges). Every word's dictionary id becomes 99999 and the consumed count
// becomes the input engine's, in characters of the client's text. The line
// ends the splitter sink framed a stored marked-up sentence with come back
// around the output engine's translation of it; they are taken off again, so
// that the client's text holds the line ends of its source and no others. A
// sentence without a stored partner passes on unchanged.
//
// With an intermediate sink, each paired stored sentence also goes to its
// WriteIntermediateSentence first (dictionary ids 99999; its result is not
// looked at). A client sink with only ITranslationSink gets the text through
// WriteCharacters. With japanese_english_spanish a non-empty sentence that
// is the latest one stored gets one trailing space.
//
// Thread-safe: the sentence counter is taken under the object's lock, the
// stored sentence is copied under the splitter sink's lock, and the client
// is called outside both.
#pragma once

#include <cstddef>
#include <mutex>

#include "composite/splitter_sink.h"
#include "interfaces/composite_engine.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::composite {

class DictSourceFixupTranslationSink final
    : public ComObject<DictSourceFixupTranslationSink, DispatchImpl<ITranslationSink>,
                       DispatchImpl<IFancyTranslationSink>> {
 public:
  // `intermediate_sink` may be null.
  DictSourceFixupTranslationSink(IDispatch* client_sink, IDispatch* intermediate_sink,
                                 ComPtr<SplitterSink> splitter_sink, bool japanese_english_spanish);

  // E_NOTIMPL when the client's sink lacks ITranslationSink.
  HRESULT WriteCharacters(BSTR data) override;
  // E_NOINTERFACE when the client's sink has neither sink interface; a
  // malformed word array gives the decoder's failure.
  HRESULT WriteSentence(VARIANT dict_ids, VARIANT dict_word_lengths, VARIANT source_starts,
                        VARIANT source_lengths, VARIANT source_pos, VARIANT source_entries,
                        VARIANT target_starts, VARIANT target_lengths, VARIANT target_pos,
                        VARIANT target_entries, LONG consumed, BSTR text) override;

 private:
  // Takes the next sentence number (advancing the count when `advance`).
  std::size_t TakeSentenceIndex(bool advance);

  ComPtr<ITranslationSink> plain_sink_;
  ComPtr<IFancyTranslationSink> fancy_sink_;
  ComPtr<IIntermediateTranslationSink> intermediate_sink_;
  const ComPtr<SplitterSink> splitter_sink_;
  const bool japanese_english_spanish_;

  std::mutex mutex_;
  std::size_t sentence_index_ = 0;
};

}  // namespace pellam::composite
