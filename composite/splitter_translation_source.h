// SplitterTranslationSource: the input engine's source in a composite
// translation. It reads from the client's source and records every character
// it hands on, so that the splitter sink can recover the client text a
// sentence consumed. Made with pos_settings it also answers
// IPOSSettingTranslationSource and passes sentence reads through.
// With japanese_english_spanish, full-width "!" and "?" inside a chunk read
// by ReadCharacters become an ideographic full stop (a mark ending the chunk
// stays).
// Thread-safe: reads and Substring may run on different threads.
#pragma once

#include <mutex>
#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::composite {

class SplitterTranslationSource final
    : public ComObject<SplitterTranslationSource, DispatchImpl<ITranslationSource>,
                       DispatchImpl<IPOSSettingTranslationSource>> {
 public:
  SplitterTranslationSource(IDispatch* client_source, bool pos_settings,
                            bool japanese_english_spanish);

  // Refuses IPOSSettingTranslationSource unless made with pos_settings.
  HRESULT QueryInterface(REFIID iid, void** out) override;

  // STG_E_INVALIDPOINTER for a null out pointer, E_NOTIMPL when the client's
  // source lacks the interface; otherwise the client's HRESULT (its text is
  // recorded only when the read succeeded).
  HRESULT ReadCharacters(BSTR* data) override;
  HRESULT ReadSentence(BSTR* data, VARIANT* starts, VARIANT* lengths,
                       VARIANT* parts_of_speech) override;

  // `count` recorded characters from `position`, fewer at the end; raises
  // E_FAIL when `position` lies beyond the recorded text.
  std::u16string Substring(std::size_t position, std::size_t count) const;

 private:
  void Record(std::u16string_view text);

  const ComPtr<IDispatch> client_source_;
  const bool pos_settings_;
  const bool japanese_english_spanish_;
  mutable std::mutex mutex_;
  std::u16string recorded_;
};

}  // namespace pellam::composite
