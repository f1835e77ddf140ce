// The applet interface every stand-in editor answers: a command brings its
// window forward, GetHwnd names the window, Quit closes the file (the
// editor leaves the running object table) and hides the window. A base of
// the editor objects, which give it their document.
//
// Threading: the user-interface thread. Not guaranteed: the command's names
// and pair are not used.
#pragma once

#include "interfaces/applet.h"
#include "platform/com/dispatch_impl.h"
#include "standins/editors/editor_document.h"

namespace pellam::standins {

class EditorApplet : public DispatchImpl<IPellamAppletInterface> {
 public:
  HRESULT Command(LONG command, BSTR names, BSTR pair) override;
  HRESULT GetHwnd(LONG* hwnd) override;
  HRESULT Quit(LONG* result) override;

 protected:
  virtual EditorDocument& document() = 0;
};

}  // namespace pellam::standins
