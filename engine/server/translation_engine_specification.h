// TranslationEngineSpecification: the description of the engine that made
// it (names, version, language pair, the ProgIDs of its editors), and a way
// back to that engine. Immutable; any thread. Holds one server lock and a
// reference to its engine.
#pragma once

#include "common/server/server_lock.h"
#include "engine/variants/engine_profile.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine {

class TranslationEngineSpecification final
    : public ComObject<TranslationEngineSpecification,
                       DispatchImpl<ITranslationEngineSpecification>> {
 public:
  TranslationEngineSpecification(const EngineProfile& profile, IDispatch* engine);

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
  ServerLock lock_;
  const EngineProfile& profile_;
  ComPtr<IDispatch> engine_;
};

}  // namespace pellam::engine
