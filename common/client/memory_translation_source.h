// MemoryTranslationSource: a translation source over one string, for the
// engine's synchronous Translate. The first ReadCharacters hands out the
// whole text (NULs included), every later one an empty string, which
// ends the input. Used by one worker thread at a time.
#pragma once

#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam {

class MemoryTranslationSource final
    : public ComObject<MemoryTranslationSource, DispatchImpl<ITranslationSource>> {
 public:
  explicit MemoryTranslationSource(std::u16string_view text);

  HRESULT ReadCharacters(BSTR* data) override;

 private:
  std::u16string text_;
};

}  // namespace pellam
