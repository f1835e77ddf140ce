/*
 * Reads an engine's properties through the specification interface that the constructor queries
 * once from the object. The property getters pass a member pointer to Text, which obtains the
 * interface from Specification, makes the call and turns a failed result into an exception.
 * GetRemoteTranslationEngine takes the same checked path but hands back an object instead of a
 * text.
 */
#include "framework/engines/engine_specification.h"

#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"

namespace pellam::framework {

// The query's result is dropped on purpose: an object without the interface can still be held, so
// empty() is false for it while the getters raise.
EngineSpecification::EngineSpecification(ComPtr<IDispatch> object) : object_(std::move(object)) {
  (void)object_.As(&specification_);
}

// Everything that calls the interface must come through here, because `specification_` may be null
// even when `object_` is not.
ITranslationEngineSpecification& EngineSpecification::Specification() const {
  if (!specification_) throw HresultException(E_NOINTERFACE);
  return *specification_;
}

// `getter` is one of the interface's property methods, all sharing one signature, so the failure
// handling stands in one place. The result is a separate string, so it outlives the BSTR received
// here.
std::u16string EngineSpecification::Text(Getter getter) const {
  ITranslationEngineSpecification& specification = Specification();
  Bstr text;
  ThrowIfFailed((specification.*getter)(text.Receive()));
  return text.str();
}

std::u16string EngineSpecification::GetFullName() const {
  return Text(&ITranslationEngineSpecification::get_FullName);
}
std::u16string EngineSpecification::GetVersionIndependentFullName() const {
  return Text(&ITranslationEngineSpecification::get_VersionIndependentFullName);
}
std::u16string EngineSpecification::GetMajorVersionName() const {
  return Text(&ITranslationEngineSpecification::get_MajorVersionName);
}
std::u16string EngineSpecification::GetLanguagePair() const {
  return Text(&ITranslationEngineSpecification::get_LanguagePair);
}
std::u16string EngineSpecification::GetSourceLanguage() const {
  return Text(&ITranslationEngineSpecification::get_SourceLanguage);
}
std::u16string EngineSpecification::GetTargetLanguage() const {
  return Text(&ITranslationEngineSpecification::get_TargetLanguage);
}
std::u16string EngineSpecification::GetPreferencesEditorProgID() const {
  return Text(&ITranslationEngineSpecification::get_PreferencesEditorProgID);
}
std::u16string EngineSpecification::GetUserDictionaryEditorProgID() const {
  return Text(&ITranslationEngineSpecification::get_UserDictionaryEditorProgID);
}
std::u16string EngineSpecification::GetTMAEditorProgID() const {
  return Text(&ITranslationEngineSpecification::get_TMAEditorProgID);
}

ComPtr<IDispatch> EngineSpecification::GetRemoteTranslationEngine() const {
  ITranslationEngineSpecification& specification = Specification();
  ComPtr<IDispatch> engine;
  ThrowIfFailed(specification.GetRemoteTranslationEngine(engine.GetAddressOf()));
  return engine;
}

}  // namespace pellam::framework
