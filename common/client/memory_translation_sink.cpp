#include "common/client/memory_translation_sink.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam {

HRESULT MemoryTranslationSink::WriteCharacters(BSTR data) {
  return GuardComCall(E_FAIL, [&] {
    const std::u16string_view text = BstrView(data);
    text_.append(text.substr(0, text.find(u'\0')));
    return S_OK;
  });
}

std::u16string MemoryTranslationSink::TakeText() {
  return std::exchange(text_, {});
}

}  // namespace pellam
