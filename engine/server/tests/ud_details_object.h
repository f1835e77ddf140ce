// A user-dictionary details object for tests: answers the details interface
// and serves FieldCode, WhichInflection and MiscData by name through
// IDispatch, or fails every property with a chosen HRESULT.
#pragma once

#include <string>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"

namespace pellam::engine::testing {

struct IUDValidationErrorDetailsFace : IDispatch {
  static constexpr IID kIid = MakeGuid("7575D3E0-792A-45E2-8050-A28AA578E45B");
  using BaseInterface = IDispatch;
};

class UDDetailsObject final : public ComObject<UDDetailsObject, IUDValidationErrorDetailsFace> {
 public:
  UDDetailsObject(long field_code, std::u16string inflection, std::u16string misc_data,
                  HRESULT failure = S_OK)
      : field_code_(field_code),
        inflection_(std::move(inflection)),
        misc_data_(std::move(misc_data)),
        failure_(failure) {}

  HRESULT GetTypeInfoCount(UINT* count) override { return NoTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override { return NoTypeInfo(info); }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override;

 private:
  long field_code_;
  std::u16string inflection_;
  std::u16string misc_data_;
  HRESULT failure_;
};

}  // namespace pellam::engine::testing
