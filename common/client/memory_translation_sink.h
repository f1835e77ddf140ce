// MemoryTranslationSink: a translation sink that collects what is written,
// for the engine's synchronous Translate, which takes the text once the
// translation is done. Written by one worker thread; TakeText is called
// only after the writer has finished.
#pragma once

#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam {

class MemoryTranslationSink final
    : public ComObject<MemoryTranslationSink, DispatchImpl<ITranslationSink>> {
 public:
  // Appends the whole text, NULs included.
  HRESULT WriteCharacters(BSTR data) override;
  // Everything written so far; empties the buffer.
  std::u16string TakeText();

 private:
  std::u16string text_;
};

}  // namespace pellam
