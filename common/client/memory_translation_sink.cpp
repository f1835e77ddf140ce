#include "engine/server/memory_translation_sink.h"

#include "engine/server/hresult_exception.h"
#include "platform/com/bstr.h"

namespace pellam::engine {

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

}  // namespace pellam::engine
