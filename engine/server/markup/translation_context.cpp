/*
 * Serves a fixed list of strings by index; nothing changes the list after construction, so the
 * methods take no lock.
 */
#include "engine/server/markup/translation_context.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::engine {

TranslationContext::TranslationContext(std::vector<std::u16string> strings)
    : strings_(std::move(strings)) {}

HRESULT TranslationContext::GetStringCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = static_cast<UINT>(strings_.size());
  return S_OK;
}

HRESULT TranslationContext::GetString(UINT index, BSTR* value) {
  if (!value) return E_POINTER;
  // With three strings the indexes 0 to 2 pass; an empty list refuses every index.
  if (index >= strings_.size()) return E_INVALIDARG;
  return AnswerBstr(strings_[index], value);
}

}  // namespace pellam::engine
