// SplitterSink: where the two engines of a composite translation meet. The
// input engine writes into it (as its sink and progress object) and the
// output engine reads from it (as its source). Text written with
// WriteCharacters is read with ReadCharacters, sentences written with
// WriteSentence with ReadSentence; the other read answers E_NOTIMPL.
//
// A read waits until there is something to hand out or the input engine
// called Done; the empty string (end of input) comes only after Done and
// after everything written was read. Abandon ends the hand-over with a
// failure instead: waiting and later reads return it, so a reader never
// waits for an input engine that died.
//
// Stored sentences (kept for the sink's life) are what the fix-up sinks pair
// the output engine's sentences with; LookUp gives them out by index.
//
// Stored text per sentence: with japanese_english_spanish a space joins a
// sentence to the one before it and a trailing space is dropped; with markup
// the text is framed by CR LF (the second one left out with
// japanese_english_spanish), and an empty sentence carries the client text
// it consumed; without markup an empty sentence is CR LF alone.
//
// Thread-safe: writers and readers run on different call threads. Readers
// wait outside the lock; nothing calls out while the lock is held.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "composite/splitter_sentence.h"
#include "composite/splitter_translation_source.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"
#include "platform/sys/event.h"

namespace pellam::composite {

class SplitterSink final
    : public ComObject<SplitterSink, DispatchImpl<ITranslationSink>,
                       DispatchImpl<IFancyTranslationSink>, DispatchImpl<ITranslationSource>,
                       DispatchImpl<IPOSSettingTranslationSource>,
                       DispatchImpl<ISimpleTranslationProgress>> {
 public:
  // `client_progress` (may be null) receives the input engine's progress
  // notes. Made with text_only, the sink answers neither IFancyTranslationSink
  // nor IPOSSettingTranslationSource: the input engine writes text and the
  // output engine reads whatever has piled up in one call, for a client that
  // takes no word information. Raises CreateEventException when the event
  // cannot be made.
  SplitterSink(ComPtr<SplitterTranslationSource> source, IDispatch* client_progress, bool markup,
               bool japanese_english_spanish, bool text_only = false);

  HRESULT QueryInterface(REFIID iid, void** out) override;

  // The input engine's side.
  HRESULT WriteCharacters(BSTR data) override;
  HRESULT WriteSentence(VARIANT dict_ids, VARIANT dict_word_lengths, VARIANT source_starts,
                        VARIANT source_lengths, VARIANT source_pos, VARIANT source_entries,
                        VARIANT target_starts, VARIANT target_lengths, VARIANT target_pos,
                        VARIANT target_entries, LONG consumed, BSTR text) override;
  HRESULT get_NotificationFrequency(FLOAT* seconds) override;
  HRESULT NoteBytesProcessed(INT characters) override;
  // Ends the input; the argument is not passed on.
  HRESULT Done(LONG terminated_normally) override;

  // The output engine's side. STG_E_INVALIDPOINTER for a null text pointer.
  HRESULT ReadCharacters(BSTR* data) override;
  // The three part-of-speech VARIANTs come back VT_EMPTY.
  HRESULT ReadSentence(BSTR* data, VARIANT* starts, VARIANT* lengths,
                       VARIANT* parts_of_speech) override;

  // Makes every waiting and later read fail with `failure` (a failing
  // HRESULT). Any thread; the first failure stays.
  void Abandon(HRESULT failure);

  // What the fix-up sinks read, taken in one look under the lock.
  struct Lookup {
    bool holds_sentences = false;              // written with WriteSentence, never WriteCharacters
    std::size_t count = 0;                     // sentences stored so far
    std::optional<SplitterSentence> sentence;  // a deep copy of the one asked for
    // The line ends the stored texts are framed with (markup): one before
    // each, and one after unless japanese_english_spanish.
    bool framed_before = false;
    bool framed_after = false;
  };
  Lookup LookUp(std::size_t index) const;

 private:
  // Waits until `ready` holds under the lock, then runs `take` there.
  // Returns the failure of Abandon, or what `take` returns.
  template <typename Ready, typename Take>
  HRESULT WaitAndTake(Ready&& ready, Take&& take);
  std::u16string StoredText(LONG consumed, std::u16string_view output) const;

  const ComPtr<SplitterTranslationSource> source_;
  ComPtr<ISimpleTranslationProgress> client_progress_;
  const bool markup_;
  const bool japanese_english_spanish_;
  const bool text_only_;
  const Event data_ready_{Event::Kind::kAuto};

  mutable std::mutex mutex_;
  std::u16string pending_;
  bool done_ = false;
  HRESULT failure_ = S_OK;
  bool wrote_characters_ = false;
  bool wrote_sentences_ = false;
  std::vector<SplitterSentence> sentences_;
  std::size_t next_sentence_ = 0;
  std::size_t consumed_position_ = 0;
};

}  // namespace pellam::composite
