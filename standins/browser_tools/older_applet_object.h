// The stand-in applet of the older kind (IOlderApplet with its window face
// IOlderAppletWindow): one object per process, which keeps the last command
// it was handed ("<number>:<text>") for whoever asks. It has no window of
// its own: GetHwnd names none (0), and Show and Hide only set the flag
// Visible reads.
//
// Threading: any thread. Not guaranteed: anything about a window.
#pragma once

#include <mutex>
#include <string>

#include "interfaces/browser_tools.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::standins {

class OlderAppletObject final : public ComObject<OlderAppletObject, DispatchImpl<IOlderApplet>,
                                                 DispatchImpl<IOlderAppletWindow>> {
 public:
  // The process's one object.
  static ComPtr<IUnknown> Instance();

  OlderAppletObject();
  ~OlderAppletObject() override;

  HRESULT get_Title(BSTR* title) override;
  HRESULT get_LastCommand(BSTR* command) override;
  HRESULT Command(LONG command, BSTR text) override;

  HRESULT Show() override;
  HRESULT Hide() override;
  HRESULT get_Visible(LONG* visible) override;
  HRESULT put_Visible(LONG visible) override;
  HRESULT GetHwnd(LONG* hwnd) override;

 private:
  std::mutex mu_;
  std::u16string last_command_;
  bool visible_ = false;
};

}  // namespace pellam::standins
