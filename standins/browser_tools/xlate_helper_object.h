// The stand-in translation helper "P21Helper.XlateHelper": translates with
// the engine of a language pair under one of its translation styles, as the
// browser add-ins and the information server ask it to. The engine is found
// through the engine locator and started through its specification; a
// named style is read from the user's style store (the record under the
// engine's full name) and loaded into the engine's preferences.
//
// Words are looked up in the engine's dictionaries through its dictionary
// browsing (exact matches of the word at a position).
//
// Threading: its server's apartment. Not guaranteed: the style lists of the
// outside component (those members answer E_NOTIMPL), or a window for a
// look-up (LookupStringWithEngineAndPrefs only tells whether the engine
// browses dictionaries).
#pragma once

#include <string>

#include "interfaces/dictionary_browsing.h"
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
  // The entries of the word at `start` (up to the next blank or ASCII
  // punctuation), at most `max_entries` (all when not positive); `flags` is
  // not used.
  HRESULT LookupWords(BSTR text, LONG start, LONG flags, LONG max_entries, VARIANT* headwords,
                      VARIANT* translations, VARIANT* parts_of_speech, LONG* length) override;
  HRESULT GetUIPrefsNames2(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT LookupStringWithEngineAndPrefs(BSTR pair, BSTR style, BSTR text, LONG window, BSTR title,
                                         BSTR registry, LONG* supported) override;

 private:
  // Starts the pair's engine with the style; raises HresultException.
  void StartEngine();
  // The engine's dictionary browsing for the style; null when it offers none.
  ComPtr<IDictionaryBrowsing_Lookup> Browsing();

  std::u16string pair_;
  std::u16string style_;
  ComPtr<ITranslationEngine3> engine_;
};

}  // namespace pellam::standins
