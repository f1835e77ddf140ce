/*
 * Appends each written chunk to one string, which TakeText moves out, leaving an empty one for
 * later writes.
 */
#include "common/client/memory_translation_sink.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam {

HRESULT MemoryTranslationSink::WriteCharacters(BSTR data) {
  return GuardComCall(E_FAIL, [&] {
    text_.append(BstrView(data));
    return S_OK;
  });
}

std::u16string MemoryTranslationSink::TakeText() {
  return std::exchange(text_, {});
}

}  // namespace pellam
