#include "batch/app/vantrel_object.h"

#include "batch/app/vantrel_app.h"
#include "common/languages/code_page_conversion.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::batch {
namespace {

// A BSTR argument in the ANSI code page; null reads as empty.
std::string Narrow(BSTR text) {
  return WideToAnsiString(BstrView(text));
}

}  // namespace

Vantrel::Vantrel() {
  VantrelApp::Instance()->module().Lock();
}

Vantrel::~Vantrel() {
  VantrelApp::Instance()->module().Unlock();
}

HRESULT Vantrel::Command(LONG command, BSTR names, BSTR pair) {
  return CommandEx(command, names, pair, nullptr);
}

HRESULT Vantrel::CommandEx(LONG command, BSTR names, BSTR pair, BSTR style) {
  try {
    VantrelApp::Instance()->ApplyAppletCommand(static_cast<IVantrelTranslation*>(this), command,
                                               BstrView(names), Narrow(pair), Narrow(style));
  } catch (...) {
    // A command never fails its caller; what it could not do it reported.
  }
  return S_OK;
}

HRESULT Vantrel::GetHwnd(LONG* hwnd) {
  if (hwnd) *hwnd = 0;  // windows have no handles other programs could use
  return S_OK;
}

HRESULT Vantrel::Quit(LONG*) {
  return S_OK;
}

HRESULT Vantrel::TranslateFile(BSTR file) {
  return GuardComCall({}, [&] { return VantrelApp::Instance()->TranslateFile(BstrView(file)); });
}

HRESULT Vantrel::TranslateText(BSTR text, SHORT, BSTR* translation) {
  return GuardComCall({}, [&] {
    // The text up to its first NUL, whatever `length` says.
    std::u16string_view input = BstrView(text);
    input = input.substr(0, input.find(u'\0'));
    std::u16string result;
    const HRESULT hr =
        VantrelApp::Instance()->TranslateText(input, translation ? &result : nullptr);
    if (hr == S_OK) {
      *translation = SysAllocStringLen(result.data(), static_cast<UINT>(result.size()));
      if (!*translation) return E_OUTOFMEMORY;
    }
    return hr;
  });
}

}  // namespace pellam::batch
