/*
 * Creates an applet's COM object from its ProgID, sends it one command with a style and a pair,
 * then asks for its window. Both starters end in the same helper and differ in how they report
 * failure: one throws a distinct exception for each stage, the other turns every failure into
 * false. The references are released when the starter returns.
 */
#include "framework/app/shared_applets.h"

#include <string>

#include "framework/app/app_exceptions.h"
#include "interfaces/applet.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/text/utf.h"

namespace pellam::framework {

namespace {

constexpr DWORD kAnyServer = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
constexpr char16_t kSharedOptionsEditor[] = u"P21CommonPreferencesEditor.Application";
constexpr char16_t kStyleManager[] = u"P21TranslationStyleManager.Application";

void ShowApplet(IPellamAppletInterface* applet, std::u16string_view style,
                std::u16string_view pair) {
  const Bstr style_text(style);
  const Bstr pair_text(pair);
  // The command goes first; the window query after it only has to succeed, its value is not used.
  ThrowIfFailed(applet->Command(0, style_text.Get(), pair_text.Get()));
  LONG window = 0;
  ThrowIfFailed(applet->GetHwnd(&window));
}

}  // namespace

void StartSharedOptionsEditor() {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(kSharedOptionsEditor, &clsid))) {
    throw AppletCreationErrorCannotBeFound();
  }
  ComPtr<IUnknown> object;
  // Asks for IUnknown first, so that an object that cannot be created and one that lacks the
  // applet interface raise different exceptions.
  const HRESULT hr =
      CoCreateInstance(clsid, nullptr, kAnyServer | CLSCTX_REMOTE_SERVER, IID_IUnknown,
                       reinterpret_cast<void**>(object.GetAddressOf()));
  if (FAILED(hr) || !object) throw AppletCreationErrorCannotBeStarted();
  ComPtr<IPellamAppletInterface> applet;
  if (FAILED(object.As(&applet)) || !applet) throw HresultException(E_NOINTERFACE);
  ShowApplet(applet.Get(), {}, {});
}

bool StartStyleManager(std::string_view pair, std::string_view style) noexcept {
  try {
    CLSID clsid{};
    ThrowIfFailed(CLSIDFromProgID(kStyleManager, &clsid));
    ComPtr<IPellamAppletInterface> applet;
    // Asks for the applet interface directly, since the caller learns only true or false.
    ThrowIfFailed(CoCreateInstance(clsid, nullptr, kAnyServer, IID_IPellamAppletInterface,
                                   reinterpret_cast<void**>(applet.GetAddressOf())));
    if (!applet) throw HresultException(E_OUTOFMEMORY);
    // The helper takes the style before the pair, the reverse of this function's parameters.
    ShowApplet(applet.Get(), ToUtf16(style), ToUtf16(pair));
    return true;
  } catch (...) {
    // The function is noexcept: an exception leaving it would end the program.
    return false;
  }
}

}  // namespace pellam::framework
