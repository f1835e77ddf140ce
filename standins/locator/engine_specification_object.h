// The specification object the stand-in locator hands out for one
// registered engine: its names, version, languages and editors, and the
// start of its engine server by ProgID.
// Threading: immutable; any thread.
#pragma once

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "standins/locator/engine_entries.h"

namespace pellam::standins {

class EngineSpecificationObject final
    : public ComObject<EngineSpecificationObject, DispatchImpl<ITranslationEngineSpecification>> {
 public:
  // Keeps the server process alive while a client holds the object.
  explicit EngineSpecificationObject(EngineEntry entry);
  ~EngineSpecificationObject() override;

  HRESULT get_FullName(BSTR* value) override;
  HRESULT get_VersionIndependentFullName(BSTR* value) override;
  HRESULT get_FamilyName(BSTR* value) override;
  HRESULT get_MajorVersionName(BSTR* value) override;
  HRESULT get_DetailedVersionInfo(BSTR* value) override;
  HRESULT get_LanguagePair(BSTR* value) override;
  HRESULT get_SourceLanguage(BSTR* value) override;
  HRESULT get_TargetLanguage(BSTR* value) override;
  HRESULT get_TranslationEngineProgID(BSTR* value) override;
  HRESULT get_PreferencesEditorProgID(BSTR* value) override;
  HRESULT get_DictionaryBrowserProgID(BSTR* value) override;
  HRESULT get_UserDictionaryEditorProgID(BSTR* value) override;
  HRESULT get_TMAEditorProgID(BSTR* value) override;
  HRESULT get_FuzzyMatchEditorProgID(BSTR* value) override;
  HRESULT GetRemoteTranslationEngine(IDispatch** engine) override;

 private:
  EngineEntry entry_;
};

}  // namespace pellam::standins
