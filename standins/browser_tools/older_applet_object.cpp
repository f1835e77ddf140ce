/*
 * Keeps one object for the process and lets clients read back what it was last told. The raw
 * pointer instance holds no reference: Instance hands out counted ones, and the destructor clears
 * the pointer, so a later call starts with a new object and no command. instance_mu guards that
 * pointer, mu_ the command and the flag.
 */
#include "standins/browser_tools/older_applet_object.h"

#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/text/utf.h"

namespace pellam::standins {
namespace {

std::mutex instance_mu;
OlderAppletObject* instance = nullptr;

}  // namespace

ComPtr<IUnknown> OlderAppletObject::Instance() {
  std::lock_guard lock(instance_mu);
  if (instance) return ComPtr<IUnknown>(instance->Identity());
  // Made while instance_mu is held, so two first callers cannot make two objects.
  const ComPtr<OlderAppletObject> made = MakeComObject<OlderAppletObject>();
  return ComPtr<IUnknown>(made->Identity());
}

OlderAppletObject::OlderAppletObject() {
  instance = this;  // under instance_mu: only Instance makes objects
  CoAddRefServerProcess();
}

OlderAppletObject::~OlderAppletObject() {
  {
    std::lock_guard lock(instance_mu);
    if (instance == this) instance = nullptr;
  }
  CoReleaseServerProcess();
}

HRESULT OlderAppletObject::get_Title(BSTR* title) {
  return AnswerBstr(u"Older applet", title);
}

HRESULT OlderAppletObject::get_LastCommand(BSTR* command) {
  std::lock_guard lock(mu_);
  return AnswerBstr(last_command_, command);
}

HRESULT OlderAppletObject::Command(LONG command, BSTR text) {
  std::lock_guard lock(mu_);
  // Command 5 with the text "open" is kept as "5:open", replacing the one before, and marks the
  // applet visible.
  last_command_ = ToUtf16(std::to_string(command)) + u":" + std::u16string(BstrView(text));
  visible_ = true;
  return S_OK;
}

HRESULT OlderAppletObject::Show() {
  // The locking is left to put_Visible; mu_ is not recursive, so it must not be taken here as
  // well.
  return put_Visible(1);
}

HRESULT OlderAppletObject::Hide() {
  return put_Visible(0);
}

HRESULT OlderAppletObject::get_Visible(LONG* visible) {
  if (!visible) return E_POINTER;
  std::lock_guard lock(mu_);
  *visible = visible_ ? 1 : 0;
  return S_OK;
}

HRESULT OlderAppletObject::put_Visible(LONG visible) {
  std::lock_guard lock(mu_);
  // A value such as 5 counts as shown and reads back as 1.
  visible_ = visible != 0;
  return S_OK;
}

HRESULT OlderAppletObject::GetHwnd(LONG* hwnd) {
  if (!hwnd) return E_POINTER;
  *hwnd = 0;
  return S_OK;
}

}  // namespace pellam::standins
