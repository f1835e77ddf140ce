// The stand-in translation assistant "P21TranslationAssistant.Application":
// one object per process with one window (AssistantWindow). Translate and
// LookUp show the window with the pair, style and text and run the work
// through the translation helper "P21Helper.XlateHelper" (the pair's engine
// under the style; word look-up in its dictionaries); the user can edit the
// text and run either again. GetHwnd names the window while it is shown
// (0 otherwise). While shown, the window keeps the object and the program;
// closing it lets them go.
//
// Threading: the user-interface thread (a single-threaded apartment).
// Not guaranteed: that the helper is there (the window then says so).
#pragma once

#include <string>

#include "interfaces/browser_tools.h"
#include "interfaces/info_store.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "standins/browser_tools/assistant_window.h"

namespace pellam::standins {

class TranslationAssistantObject final
    : public ComObject<TranslationAssistantObject, DispatchImpl<ITranslationAssistant>> {
 public:
  static ComPtr<IUnknown> Instance();

  TranslationAssistantObject();
  ~TranslationAssistantObject() override;

  HRESULT Translate(BSTR pair, BSTR style, BSTR text) override;
  HRESULT Show() override;
  HRESULT Hide() override;
  HRESULT get_SourceText(BSTR* text) override;
  HRESULT get_TranslatedText(BSTR* text) override;
  HRESULT GetHwnd(LONG* hwnd) override;
  HRESULT Clear() override;
  HRESULT LookUp(BSTR pair, BSTR style, BSTR text) override;

  AssistantWindow& window() { return window_; }

 private:
  // The helper set to the current pair and style; raises HresultException.
  ComPtr<IXlateHelper7> Helper();
  std::u16string TranslateText(const std::u16string& text);
  std::u16string LookUpText(const std::u16string& text);
  void KeepWhileShown();
  void LetGo();

  std::u16string pair_;
  std::u16string style_;
  ComPtr<IXlateHelper7> helper_;
  bool helper_set_ = false;
  ComPtr<IUnknown> self_;  // while the window is shown
  AssistantWindow window_;
};

}  // namespace pellam::standins
