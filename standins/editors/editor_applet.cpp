/*
 * Carries applet calls over to the document that the derived editor supplies. Null result pointers
 * are refused first; the work then runs inside GuardComCall, with E_FAIL as its fallback code.
 */
#include "standins/editors/editor_applet.h"

#include "platform/com/com_guard.h"

namespace pellam::standins {

HRESULT EditorApplet::Command(LONG, BSTR, BSTR) {
  return GuardComCall(E_FAIL, [&] {
    document().Show(true);
    return S_OK;
  });
}

HRESULT EditorApplet::GetHwnd(LONG* hwnd) {
  if (!hwnd) return E_POINTER;
  return GuardComCall(E_FAIL, [&] {
    *hwnd = static_cast<LONG>(document().WindowId());
    return S_OK;
  });
}

HRESULT EditorApplet::Quit(LONG* result) {
  if (!result) return E_POINTER;
  return GuardComCall(E_FAIL, [&] {
    document().Close();
    *result = 0;
    return S_OK;
  });
}

}  // namespace pellam::standins
