#include "engine/server/translation_engine_specification.h"

#include "common/languages/code_page_conversion.h"

namespace pellam::engine {
namespace {

// An empty text gives an empty BSTR, never a null one.
HRESULT Answer(std::string_view text, BSTR* value) {
  if (!value) return E_POINTER;
  *value = AnsiToBstr(text.data(), static_cast<int>(text.size())).Detach();
  return *value ? S_OK : E_OUTOFMEMORY;
}

std::string Versioned(std::string_view progid) {
  return std::string(progid) + ".1";
}

}  // namespace

TranslationEngineSpecification::TranslationEngineSpecification(const EngineProfile& profile,
                                                               IDispatch* engine)
    : profile_(profile), engine_(engine) {}

HRESULT TranslationEngineSpecification::get_FullName(BSTR* value) {
  return Answer(EngineFullName(profile_.pair), value);
}
HRESULT TranslationEngineSpecification::get_VersionIndependentFullName(BSTR* value) {
  return Answer(EngineVersionIndependentFullName(profile_.pair), value);
}
HRESULT TranslationEngineSpecification::get_FamilyName(BSTR* value) {
  return Answer(kEngineFamilyName, value);
}
HRESULT TranslationEngineSpecification::get_MajorVersionName(BSTR* value) {
  return Answer(profile_.pair.version, value);
}
HRESULT TranslationEngineSpecification::get_DetailedVersionInfo(BSTR* value) {
  return Answer(EngineVersionIndependentFullName(profile_.pair) + " [" +
                    std::string(profile_.product_version) + "] [" +
                    std::string(profile_.build_date) + "]",
                value);
}
HRESULT TranslationEngineSpecification::get_LanguagePair(BSTR* value) {
  return Answer(EngineLanguagePair(profile_.pair), value);
}
HRESULT TranslationEngineSpecification::get_SourceLanguage(BSTR* value) {
  return Answer(profile_.pair.source_language, value);
}
HRESULT TranslationEngineSpecification::get_TargetLanguage(BSTR* value) {
  return Answer(profile_.pair.target_language, value);
}
HRESULT TranslationEngineSpecification::get_TranslationEngineProgID(BSTR* value) {
  return Answer(Versioned(EngineProgId(profile_.pair)), value);
}
HRESULT TranslationEngineSpecification::get_PreferencesEditorProgID(BSTR* value) {
  return Answer(Versioned(profile_.pair.preferences_editor), value);
}
HRESULT TranslationEngineSpecification::get_DictionaryBrowserProgID(BSTR* value) {
  return Answer(profile_.pair.dictionary_browser, value);
}
HRESULT TranslationEngineSpecification::get_UserDictionaryEditorProgID(BSTR* value) {
  return Answer(profile_.pair.user_dictionary_editor, value);
}
HRESULT TranslationEngineSpecification::get_TMAEditorProgID(BSTR* value) {
  return Answer(profile_.pair.tma_editor, value);
}
HRESULT TranslationEngineSpecification::get_FuzzyMatchEditorProgID(BSTR* value) {
  return Answer("", value);
}
HRESULT TranslationEngineSpecification::GetRemoteTranslationEngine(IDispatch** engine) {
  if (!engine) return E_POINTER;
  return engine_.CopyTo(engine);
}

}  // namespace pellam::engine
