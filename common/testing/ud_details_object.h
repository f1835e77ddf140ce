// A user-dictionary details object for tests, answering its properties as
// given, or failing every getter with a chosen HRESULT.
#pragma once

#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine::testing {

// The values and the failure are fixed at construction: each put_ member answers E_NOTIMPL, so a
// test that needs other values makes another object.
class UDDetailsObject final
    : public ComObject<UDDetailsObject, DispatchImpl<IUDValidationErrorDetails>> {
 public:
  UDDetailsObject(LONG field_code, std::u16string inflection, std::u16string misc_data,
                  HRESULT failure = S_OK)
      : field_code_(field_code),
        inflection_(std::move(inflection)),
        misc_data_(std::move(misc_data)),
        failure_(failure) {}

  HRESULT get_FieldCode(LONG* value) override {
    *value = field_code_;
    // The field code is stored before the failure is returned, so a failing object still writes
    // `value` here, while the text getters leave theirs untouched.
    return failure_;
  }
  HRESULT put_FieldCode(LONG) override { return E_NOTIMPL; }
  HRESULT get_WhichInflection(BSTR* value) override { return Text(inflection_, value); }
  HRESULT put_WhichInflection(BSTR) override { return E_NOTIMPL; }
  HRESULT get_MiscData(BSTR* value) override { return Text(misc_data_, value); }
  HRESULT put_MiscData(BSTR) override { return E_NOTIMPL; }
  // There is no entry to give: the answer is null with S_OK, whatever failure_ holds.
  HRESULT get_WhichEntry(IDispatch** value) override {
    *value = nullptr;
    return S_OK;
  }
  HRESULT put_WhichEntry(IDispatch*) override { return E_NOTIMPL; }

 private:
  // Shared by both text getters. Only a failing failure_ is returned from here; a success code
  // such as S_FALSE is dropped in favour of AnswerBstr's result, though get_FieldCode passes it
  // on.
  HRESULT Text(const std::u16string& text, BSTR* value) {
    return FAILED(failure_) ? failure_ : AnswerBstr(text, value);
  }

  LONG field_code_;
  std::u16string inflection_;
  std::u16string misc_data_;
  HRESULT failure_;
};

}  // namespace pellam::engine::testing
