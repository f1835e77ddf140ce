// Vantrel: the batch translator's automation object,
// "P21Vantrel.Application". Its applet face hands a command (names, a
// language pair, a style) to the program, which brings its window forward
// or, without one, queues the names; its own face translates a file next to
// itself (TranslateFile) or a text into a string (TranslateText), each
// running the queue at once and failing when its job failed, with the
// failure's text as error information. Quit does nothing: the program ends
// when the last object goes and no window keeps it.
//
// Threading: the program's user-interface thread (its single-threaded
// apartment). Each object keeps the program running while it lives. Not
// guaranteed: the outcome of a TranslateFile that arrives while the queue
// runs (its job is queued behind the running one; the call returns S_OK at
// once).
#pragma once

#include "interfaces/vantrel.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace pellam::batch {

class Vantrel final
    : public ComObject<Vantrel, DispatchImpl<IVantrelTranslation>,
                       SupportErrorInfoFor<IPellamAppletInterface, IPellamAppletInterface2,
                                           IVantrelTranslation>> {
 public:
  Vantrel();
  ~Vantrel() override;

  HRESULT Command(LONG command, BSTR names, BSTR pair) override;
  HRESULT GetHwnd(LONG* hwnd) override;
  HRESULT Quit(LONG* result) override;
  HRESULT CommandEx(LONG command, BSTR names, BSTR pair, BSTR style) override;
  HRESULT TranslateFile(BSTR file) override;
  HRESULT TranslateText(BSTR text, SHORT length, BSTR* translation) override;
};

}  // namespace pellam::batch
