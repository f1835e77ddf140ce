// The stand-in translation helper "P21Helper.XlateHelper": translates with
// the engine of a language pair under one of its translation styles, as the
// browser add-ins and the information server ask it to. The engine is found
// through the engine locator and started through its specification; a
// named style is read from the user's style store (the record under the
// engine's full name) and loaded into the engine's preferences.
//
// Threading: its server's apartment. Not guaranteed: the style lists and
// word look-ups of the outside component (those members answer E_NOTIMPL).
#pragma once

#include <string>

#include "interfaces/info_store.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::standins {

class XlateHelperObject final : public ComObject<XlateHelperObject, DispatchImpl<IXlateHelper8>> {
 public:
  XlateHelperObject();
  ~XlateHelperObject() override;

  // Nothing before SetEnginePairAndPrefs: an empty translation.
  HRESULT SyncTranslate(BSTR source, BSTR* translation) override;
  HRESULT GetPrefsNames(BSTR, VARIANT*) override { return E_NOTIMPL; }
  // Chooses the pair and style; the engine starts at the next translation.
  HRESULT SetEnginePairAndPrefs(BSTR pair, BSTR style) override;
  HRESULT LookupWords(BSTR, LONG, LONG, LONG, VARIANT*, VARIANT*, VARIANT*, LONG*) override {
    return E_NOTIMPL;
  }
  HRESULT GetUIPrefsNames2(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT LookupStringWithEngineAndPrefs(BSTR, BSTR, BSTR, LONG, BSTR, BSTR, LONG*) override {
    return E_NOTIMPL;
  }

 private:
  // Starts the pair's engine with the style; raises HresultException.
  void StartEngine();

  std::u16string pair_;
  std::u16string style_;
  ComPtr<ITranslationEngine3> engine_;
};

}  // namespace pellam::standins
