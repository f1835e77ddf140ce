/*
 * Fills the caller's VARIANT with an array of texts, after refusing a null pointer and with
 * exceptions turned into an HRESULT.
 */
#include "engine/dictionary/bstr_list.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam::engine::dictionary {

HRESULT GiveList(const std::vector<std::u16string>& items, VARIANT* out) {
  if (!out) return E_POINTER;
  return GuardComCall({}, [&] {
    WStringVectorToBstrArray(items, out);
    return S_OK;
  });
}

}  // namespace pellam::engine::dictionary
