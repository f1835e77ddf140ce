// TranslationEngineSpecification: the description of one composite language
// pair, as the composite locator lists it and as a composite engine reports
// itself. GetRemoteTranslationEngine gives the engine the specification was
// made by, or else a new composite engine for the pair (reachable or not: an
// unreachable pair's engine fails its translations).
// Immutable after construction; any thread. Holds one server lock.
#pragma once

#include <string>

#include "common/server/server_lock.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::composite {

class TranslationEngineSpecification final
    : public ComObject<TranslationEngineSpecification,
                       DispatchImpl<ITranslationEngineSpecification>> {
 public:
  // `engine` may be null: each GetRemoteTranslationEngine then makes a new one.
  TranslationEngineSpecification(std::u16string source, std::u16string target,
                                 IDispatch* engine = nullptr);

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
  // Never fails for want of an engine: the out pointer is null then.
  HRESULT GetRemoteTranslationEngine(IDispatch** engine) override;

 private:
  const ServerLock server_lock_;
  const std::u16string source_;
  const std::u16string target_;
  const ComPtr<IDispatch> engine_;
};

}  // namespace pellam::composite
