/*
 * Delivers a report in a fixed order: copy the arguments, settle the text, call the client, then
 * set the thread's error information. A client that fails raises an exception before the last
 * step, so the error information then stays as it was. The constructor decides once whether there
 * is anybody to report to.
 */
#include "common/errors/translation_error_helper.h"

#include "platform/com/com_guard.h"
#include "platform/com/error_info.h"
#include "platform/text/utf.h"

namespace pellam {

namespace {

Variant CopyArgument(const VARIANT* argument) {
  Variant copy;
  if (!argument) return copy;
  if (HRESULT hr = VariantCopy(copy.get(), argument); FAILED(hr)) {
    copy.Clear();
    copy->vt = VT_ERROR;
    copy->scode = hr;
  }
  return copy;
}

void SetThreadErrorInfo(const Bstr& description) {
  ComPtr<ICreateErrorInfo> info;
  // Error information is a best effort: the client already has the report, so a failure here is
  // dropped.
  if (FAILED(CreateErrorInfo(info.GetAddressOf()))) return;
  info->SetDescription(description.IsNull() ? const_cast<LPOLESTR>(u"") : description.Get());
  ComPtr<IErrorInfo> error_info;
  if (SUCCEEDED(info.As(&error_info))) SetErrorInfo(0, error_info.Get());
}

}  // namespace

ITranslationErrorHelper::ITranslationErrorHelper(IDispatch* error_object) {
  if (error_object) {
    // The result needs no check: a refusal leaves `error_` null, and LogError tests for that.
    error_object->QueryInterface(IID_ITranslationError,
                                 reinterpret_cast<void**>(error_.ReleaseAndGetAddressOf()));
  }
}

void ITranslationErrorHelper::LogError(long severity, long code, const VARIANT* arg1,
                                       const VARIANT* arg2, const VARIANT* arg3,
                                       const VARIANT* arg4, const char16_t* summary) {
  if (!error_) return;
  Variant arguments[] = {CopyArgument(arg1), CopyArgument(arg2), CopyArgument(arg3),
                         CopyArgument(arg4)};
  Bstr text;
  if (summary) {
    text = Bstr(summary);
  } else if (BuildsSummary()) {
    // Composed from the copies, so the text and the arguments the client receives describe the
    // same values.
    text = Bstr(ToUtf16(EngineErrorMessage(
        code, {arguments[0].get(), arguments[1].get(), arguments[2].get(), arguments[3].get()})));
  }
  ThrowIfFailed(error_->LogError(severity, code, *arguments[0], *arguments[1], *arguments[2],
                                 *arguments[3], text.Get()));
  if (SetsErrorInfo()) SetThreadErrorInfo(text);
}

}  // namespace pellam
