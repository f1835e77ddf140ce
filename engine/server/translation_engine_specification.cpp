/*
 * Answers each property from the engine's profile, either straight from a field or through a
 * naming helper that composes it from the language pair. AnswerBstr turns the text into the
 * caller's BSTR. No method changes a member, so the calls need no lock or order among themselves.
 */
#include "engine/server/translation_engine_specification.h"

#include "platform/com/bstr.h"

namespace pellam::engine {
namespace {

// Turns a version-independent ProgID into a versioned one: Sample.Engine becomes Sample.Engine.1.
std::string Versioned(std::string_view progid) {
  return std::string(progid) + ".1";
}

}  // namespace

// The counted reference keeps the engine alive as long as a client holds this description. The
// engine does not store the description, so no reference cycle arises. The profile is held by
// plain reference and must outlive both.
TranslationEngineSpecification::TranslationEngineSpecification(const EngineProfile& profile,
                                                               IDispatch* engine)
    : profile_(profile), engine_(engine) {}

HRESULT TranslationEngineSpecification::get_FullName(BSTR* value) {
  return AnswerBstr(EngineFullName(profile_.pair), value);
}
HRESULT TranslationEngineSpecification::get_VersionIndependentFullName(BSTR* value) {
  return AnswerBstr(EngineVersionIndependentFullName(profile_.pair), value);
}
HRESULT TranslationEngineSpecification::get_FamilyName(BSTR* value) {
  return AnswerBstr(kEngineFamilyName, value);
}
HRESULT TranslationEngineSpecification::get_MajorVersionName(BSTR* value) {
  return AnswerBstr(profile_.pair.version, value);
}
// Joins three parts in the form Name [product version] [build date].
HRESULT TranslationEngineSpecification::get_DetailedVersionInfo(BSTR* value) {
  return AnswerBstr(EngineVersionIndependentFullName(profile_.pair) + " [" +
                        std::string(profile_.product_version) + "] [" +
                        std::string(profile_.build_date) + "]",
                    value);
}
HRESULT TranslationEngineSpecification::get_LanguagePair(BSTR* value) {
  return AnswerBstr(EngineLanguagePair(profile_.pair), value);
}
HRESULT TranslationEngineSpecification::get_SourceLanguage(BSTR* value) {
  return AnswerBstr(profile_.pair.source_language, value);
}
HRESULT TranslationEngineSpecification::get_TargetLanguage(BSTR* value) {
  return AnswerBstr(profile_.pair.target_language, value);
}
HRESULT TranslationEngineSpecification::get_TranslationEngineProgID(BSTR* value) {
  return AnswerBstr(Versioned(EngineProgId(profile_.pair)), value);
}
// Gets the version suffix like the engine's ProgID, whereas the browser, user dictionary and TMA
// editor values below are passed on as the profile holds them.
HRESULT TranslationEngineSpecification::get_PreferencesEditorProgID(BSTR* value) {
  return AnswerBstr(Versioned(profile_.pair.preferences_editor), value);
}
HRESULT TranslationEngineSpecification::get_DictionaryBrowserProgID(BSTR* value) {
  return AnswerBstr(profile_.pair.dictionary_browser, value);
}
HRESULT TranslationEngineSpecification::get_UserDictionaryEditorProgID(BSTR* value) {
  return AnswerBstr(profile_.pair.user_dictionary_editor, value);
}
HRESULT TranslationEngineSpecification::get_TMAEditorProgID(BSTR* value) {
  return AnswerBstr(profile_.pair.tma_editor, value);
}
HRESULT TranslationEngineSpecification::get_FuzzyMatchEditorProgID(BSTR* value) {
  return AnswerBstr("", value);
}
// Hands out the engine that made this description, with a reference of the caller's own.
HRESULT TranslationEngineSpecification::GetRemoteTranslationEngine(IDispatch** engine) {
  if (!engine) return E_POINTER;
  return engine_.CopyTo(engine);
}

}  // namespace pellam::engine
