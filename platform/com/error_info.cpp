/*
 * Keeps one error object per thread and passes it from a failing member to its caller. An object
 * is filled through ICreateErrorInfo and read through IErrorInfo, two faces of one class over the
 * same fields. Setting replaces the thread's holder and getting empties it, so an error is picked
 * up at most once. ReportError runs the whole sequence: create, fill, publish, return the code.
 */
#include "platform/com/error_info.h"

#include <new>

#include "platform/com/com_object.h"

namespace {

class ErrorInfo final : public pellam::ComObject<ErrorInfo, IErrorInfo, ICreateErrorInfo> {
 public:
  HRESULT GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return CopyOut(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return CopyOut(description_, description); }
  HRESULT GetHelpFile(BSTR* help_file) override { return CopyOut(help_file_, help_file); }
  HRESULT GetHelpContext(DWORD* help_context) override {
    if (!help_context) return E_INVALIDARG;
    *help_context = help_context_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR source) override { return Store(source, source_); }
  HRESULT SetDescription(LPOLESTR description) override { return Store(description, description_); }
  HRESULT SetHelpFile(LPOLESTR help_file) override { return Store(help_file, help_file_); }
  HRESULT SetHelpContext(DWORD help_context) override {
    help_context_ = help_context;
    return S_OK;
  }

 private:
  static HRESULT CopyOut(const pellam::Bstr& from, BSTR* to) {
    if (!to) return E_INVALIDARG;
    *to = from.Copy();
    return S_OK;
  }
  // Null text empties the field instead of failing, so a setter can also clear.
  static HRESULT Store(LPOLESTR text, pellam::Bstr& to) {
    to = text ? pellam::Bstr(text) : pellam::Bstr();
    return S_OK;
  }

  GUID guid_;
  pellam::Bstr source_;
  pellam::Bstr description_;
  pellam::Bstr help_file_;
  DWORD help_context_ = 0;
};

// Returned by reference because callers assign to the holder and detach from it.
pellam::ComPtr<IErrorInfo>& ThreadErrorInfo() {
  thread_local pellam::ComPtr<IErrorInfo> info;
  return info;
}

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = pellam::MakeComObject<ErrorInfo>().Detach();
  return S_OK;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  ThreadErrorInfo() = info;
  return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  *info = ThreadErrorInfo().Detach();
  // Detach moved the holder's reference to the caller, who must release it; a second call in a row
  // gets null and S_FALSE.
  return *info ? S_OK : S_FALSE;
}

namespace pellam {

HRESULT ReportError(HRESULT hr, std::u16string_view description, REFIID iid,
                    std::u16string_view source) {
  auto info = MakeComObject<ErrorInfo>();
  // The setters take a mutable, null-terminated string, which a string_view does not promise,
  // hence the local copies.
  std::u16string text(description), from(source);
  info->SetDescription(text.data());
  info->SetSource(source.empty() ? nullptr : from.data());
  info->SetGUID(iid);
  // Published after the fields are set, so the thread does not hold a half-filled object.
  SetErrorInfo(0, static_cast<IErrorInfo*>(info.Get()));
  return hr;
}

}  // namespace pellam
