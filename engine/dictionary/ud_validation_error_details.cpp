/*
 * Keeps what a validation error says about its cause: a field code, two texts and an entry object,
 * each set and read by its own property call. One lock guards them all, but only for the length of
 * a call, so reading several properties gives no joint snapshot.
 */
#include "engine/dictionary/ud_validation_error_details.h"

#include "engine/dictionary/bstr_list.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::engine::dictionary {

HRESULT UDValidationErrorDetails::get_FieldCode(LONG* value) {
  if (!value) return E_POINTER;
  std::lock_guard guard(lock_);
  *value = field_code_;
  return S_OK;
}

HRESULT UDValidationErrorDetails::put_FieldCode(LONG value) {
  std::lock_guard guard(lock_);
  field_code_ = value;
  return S_OK;
}

HRESULT UDValidationErrorDetails::get_WhichInflection(BSTR* value) {
  std::lock_guard guard(lock_);
  return AnswerBstr(which_inflection_, value);
}

HRESULT UDValidationErrorDetails::put_WhichInflection(BSTR value) {
  return GuardComCall({}, [&] {
    // Copied before locking; `text` outlives the guard, so the old string is freed after the lock
    // is released.
    std::u16string text(BstrView(value));
    std::lock_guard guard(lock_);
    which_inflection_.swap(text);
    return S_OK;
  });
}

HRESULT UDValidationErrorDetails::get_MiscData(BSTR* value) {
  std::lock_guard guard(lock_);
  return AnswerBstr(misc_data_, value);
}

HRESULT UDValidationErrorDetails::put_MiscData(BSTR value) {
  return GuardComCall({}, [&] {
    std::u16string text(BstrView(value));
    std::lock_guard guard(lock_);
    misc_data_.swap(text);
    return S_OK;
  });
}

HRESULT UDValidationErrorDetails::get_WhichEntry(IDispatch** value) {
  if (!value) return E_POINTER;
  std::lock_guard guard(lock_);
  *value = ComPtr<IDispatch>(which_entry_).Detach();
  return S_OK;
}

HRESULT UDValidationErrorDetails::put_WhichEntry(IDispatch* value) {
  ComPtr<IDispatch> entry(value);
  {
    std::lock_guard guard(lock_);
    which_entry_.Swap(entry);
  }
  // The old entry is released outside the lock: it may be a remote object.
  return S_OK;
}

}  // namespace pellam::engine::dictionary
