// EngineSpecification: one installed engine's specification object, as the
// engine locator hands it out, with its properties as texts and the start
// of its engine server. An empty specification (no object) stands for a
// missing engine.
// Threading: the thread that got it from the locator. Not guaranteed: that
// the engine named can still be started (it may have been removed since).
#pragma once

#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam::framework {

class EngineSpecification {
 public:
  EngineSpecification() = default;
  // Asks `object` for ITranslationEngineSpecification; a missing interface
  // makes every getter raise E_NOINTERFACE.
  explicit EngineSpecification(ComPtr<IDispatch> object);

  bool empty() const { return !object_; }
  IDispatch* object() const { return object_.Get(); }

  // Each getter raises HresultException: E_NOINTERFACE without the
  // specification interface, else the call's failure. A null text reads as
  // empty.
  std::u16string GetFullName() const;
  std::u16string GetVersionIndependentFullName() const;
  std::u16string GetMajorVersionName() const;
  std::u16string GetLanguagePair() const;
  std::u16string GetSourceLanguage() const;
  std::u16string GetTargetLanguage() const;
  std::u16string GetPreferencesEditorProgID() const;
  std::u16string GetUserDictionaryEditorProgID() const;
  std::u16string GetTMAEditorProgID() const;
  // The engine server's automation object (started when it is not running).
  ComPtr<IDispatch> GetRemoteTranslationEngine() const;

 private:
  using Getter = HRESULT (ITranslationEngineSpecification::*)(BSTR*);
  std::u16string Text(Getter getter) const;
  ITranslationEngineSpecification& Specification() const;

  ComPtr<IDispatch> object_;
  ComPtr<ITranslationEngineSpecification> specification_;
};

}  // namespace pellam::framework
