/*
 * Builds each descriptive property on request from fixed product strings and the two language
 * names given at construction, and hands the text to AnswerBstr for the caller. The same two names
 * also serve to make an engine when GetRemoteTranslationEngine has none to pass on. Nothing is
 * written after construction, so the getters need no lock and no order of calls.
 */
#include "composite/translation_engine_specification.h"

#include "composite/language_pair.h"
#include "composite/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::composite {
namespace {

constexpr std::u16string_view kEngineName = u"Pellam2020 Composite Translation Engine";
constexpr std::u16string_view kMajorVersion = u"21.0";
constexpr std::u16string_view kProductVersion = u"21.0.0.3";
constexpr std::u16string_view kReleaseDate = u"Jun 26 2019";

}  // namespace

TranslationEngineSpecification::TranslationEngineSpecification(std::u16string source,
                                                               std::u16string target,
                                                               IDispatch* engine)
    : source_(std::move(source)), target_(std::move(target)), engine_(engine) {}

HRESULT TranslationEngineSpecification::get_FullName(BSTR* value) {
  // For "Japanese" and "Korean" this gives "Pellam2020 Composite Translation Engine
  // 21.0[Japanese/Korean]", with no space before the bracket.
  return AnswerBstr(std::u16string(kEngineName) + u" " + std::u16string(kMajorVersion) + u"[" +
                        source_ + u"/" + target_ + u"]",
                    value);
}
HRESULT TranslationEngineSpecification::get_VersionIndependentFullName(BSTR* value) {
  return AnswerBstr(std::u16string(kEngineName) + u"[" + source_ + u"/" + target_ + u"]", value);
}
HRESULT TranslationEngineSpecification::get_FamilyName(BSTR* value) {
  return AnswerBstr(u"Pellam2020", value);
}
HRESULT TranslationEngineSpecification::get_MajorVersionName(BSTR* value) {
  return AnswerBstr(kMajorVersion, value);
}
HRESULT TranslationEngineSpecification::get_DetailedVersionInfo(BSTR* value) {
  return AnswerBstr(std::u16string(kEngineName) + u" [" + std::u16string(kProductVersion) + u"] [" +
                        std::u16string(kReleaseDate) + u"]",
                    value);
}
HRESULT TranslationEngineSpecification::get_LanguagePair(BSTR* value) {
  return AnswerBstr(MakePairName(source_, target_), value);
}
HRESULT TranslationEngineSpecification::get_SourceLanguage(BSTR* value) {
  return AnswerBstr(source_, value);
}
HRESULT TranslationEngineSpecification::get_TargetLanguage(BSTR* value) {
  return AnswerBstr(target_, value);
}
HRESULT TranslationEngineSpecification::get_TranslationEngineProgID(BSTR* value) {
  return AnswerBstr(u"P21CompositeTranslationEngine.TranslationEngine.2", value);
}
HRESULT TranslationEngineSpecification::get_PreferencesEditorProgID(BSTR* value) {
  return AnswerBstr(u"", value);
}
HRESULT TranslationEngineSpecification::get_DictionaryBrowserProgID(BSTR* value) {
  return AnswerBstr(u"P21DictionaryBrowserLight.Application", value);
}
HRESULT TranslationEngineSpecification::get_UserDictionaryEditorProgID(BSTR* value) {
  return AnswerBstr(u"", value);
}
HRESULT TranslationEngineSpecification::get_TMAEditorProgID(BSTR* value) {
  return AnswerBstr(u"", value);
}
HRESULT TranslationEngineSpecification::get_FuzzyMatchEditorProgID(BSTR* value) {
  return AnswerBstr(u"", value);
}

HRESULT TranslationEngineSpecification::GetRemoteTranslationEngine(IDispatch** engine) {
  if (!engine) return E_POINTER;
  *engine = nullptr;
  // The caller gets a reference of its own to the held engine, so repeated calls share one object
  // here, while the path below makes a new one per call.
  if (engine_) return engine_.CopyTo(engine);
  // Nothing thrown while the engine is made may cross the COM boundary. The pointer was nulled
  // first, so success alone does not tell the caller that there is an engine.
  try {
    // Detach passes the new object's reference to the caller; without it the smart pointer would
    // release the engine on leaving the block.
    auto made = MakeComObject<TranslationEngine>(source_, target_);
    *engine = static_cast<IDispatch*>(static_cast<ITranslationEngine3*>(made.Detach()));
  } catch (...) {
    // An engine that cannot be made leaves the pointer null.
  }
  return S_OK;
}

}  // namespace pellam::composite
