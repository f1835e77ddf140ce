// UDValidationErrorDetails: what a client's error object receives with a
// user-dictionary validation error: the field code, the inflection and
// further data (left empty by validation) and the entry that failed, which
// the details keep alive. Free-threaded: members take the object's lock.
#pragma once

#include <mutex>
#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine::dictionary {

class UDValidationErrorDetails final
    : public ComObject<UDValidationErrorDetails, DispatchImpl<IUDValidationErrorDetails>> {
 public:
  UDValidationErrorDetails() = default;

  HRESULT get_FieldCode(LONG* value) override;
  HRESULT put_FieldCode(LONG value) override;
  HRESULT get_WhichInflection(BSTR* value) override;
  HRESULT put_WhichInflection(BSTR value) override;
  HRESULT get_MiscData(BSTR* value) override;
  HRESULT put_MiscData(BSTR value) override;
  HRESULT get_WhichEntry(IDispatch** value) override;
  HRESULT put_WhichEntry(IDispatch* value) override;

 private:
  std::mutex lock_;
  LONG field_code_ = 0;
  std::u16string which_inflection_;
  std::u16string misc_data_;
  ComPtr<IDispatch> which_entry_;
};

}  // namespace pellam::engine::dictionary
