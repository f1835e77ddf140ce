#include "engine/dictionary/bstr_list.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"

namespace pellam::engine::dictionary {

void PutBstrList(const std::vector<std::u16string>& items, VARIANT* out) {
  VariantInit(out);
  struct Owner {
    SAFEARRAY* array;
    ~Owner() {
      if (array) SafeArrayDestroy(array);
    }
  } owner{SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(items.size()))};
  if (!owner.array) throw HresultException(E_OUTOFMEMORY);
  {
    void* data = nullptr;
    ThrowIfFailed(SafeArrayAccessData(owner.array, &data));
    struct Access {
      SAFEARRAY* array;
      ~Access() { SafeArrayUnaccessData(array); }
    } access{owner.array};
    BSTR* slots = static_cast<BSTR*>(data);
    for (std::size_t i = 0; i < items.size(); ++i) slots[i] = AllocBstr(items[i]);
  }
  out->vt = VT_ARRAY | VT_BSTR;
  out->parray = owner.array;
  owner.array = nullptr;
}

HRESULT GiveText(std::u16string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return GuardComCall({}, [&] {
    *out = AllocBstr(text);
    return S_OK;
  });
}

HRESULT GiveList(const std::vector<std::u16string>& items, VARIANT* out) {
  if (!out) return E_POINTER;
  return GuardComCall({}, [&] {
    PutBstrList(items, out);
    return S_OK;
  });
}

}  // namespace pellam::engine::dictionary
