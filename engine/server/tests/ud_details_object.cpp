/*
 * Maps three property names to DISPIDs and answers reads of them late bound: a name goes through
 * GetIDsOfNames, and the id it yields goes to Invoke, which returns a copy of the stored value.
 */
#include "engine/server/tests/ud_details_object.h"

namespace pellam::engine::testing {

namespace {
// The index plus one is the DISPID that Invoke switches on, so WhichInflection at index 1 is
// served by case 2; the two orders must stay in step.
constexpr const char16_t* kNames[] = {u"FieldCode", u"WhichInflection", u"MiscData"};
}

HRESULT UDDetailsObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (count != 1) return E_INVALIDARG;
  for (DISPID id = 0; id < 3; ++id) {
    if (std::u16string_view(names[0]) == kNames[id]) {
      ids[0] = id + 1;
      return S_OK;
    }
  }
  ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT UDDetailsObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                EXCEPINFO*, UINT*) {
  if (FAILED(failure_)) return failure_;
  if (!(flags & DISPATCH_PROPERTYGET) || !result) return E_INVALIDARG;
  switch (id) {
    case 1:
      Variant(static_cast<LONG>(field_code_)).Detach(result);
      return S_OK;
    case 2:
      Variant(inflection_).Detach(result);
      return S_OK;
    case 3:
      Variant(misc_data_).Detach(result);
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace pellam::engine::testing
