/*
 * Copies the stored string into a BSTR for the caller, then empties the store.
 */
#include "common/client/memory_translation_source.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam {

MemoryTranslationSource::MemoryTranslationSource(std::u16string_view text) : text_(text) {}

HRESULT MemoryTranslationSource::ReadCharacters(BSTR* data) {
  if (!data) return STG_E_INVALIDPOINTER;
  return GuardComCall(E_FAIL, [&] {
    BSTR out = AllocBstr(text_);
    if (!out) throw std::bad_alloc();
    // Cleared only once the allocation has succeeded, so a failed read loses nothing.
    text_.clear();
    *data = out;
    return S_OK;
  });
}

}  // namespace pellam
