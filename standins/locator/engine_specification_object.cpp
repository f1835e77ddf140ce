/*
 * Serves one engine's registry record to COM clients. The entry is set at construction and no
 * method changes it, so the getters pass its fields, or texts derived from them, to AnswerBstr.
 * GetRemoteTranslationEngine goes beyond the record and creates the class that the entry's ProgID
 * names.
 */
#include "standins/locator/engine_specification_object.h"

#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"

namespace pellam::standins {
namespace {

}  // namespace

// Holding its own entry lets the object outlive the locator that made it.
EngineSpecificationObject::EngineSpecificationObject(EngineEntry entry) : entry_(std::move(entry)) {
  CoAddRefServerProcess();
}

EngineSpecificationObject::~EngineSpecificationObject() {
  CoReleaseServerProcess();
}

HRESULT EngineSpecificationObject::get_FullName(BSTR* value) {
  return AnswerBstr(entry_.full_name, value);
}
HRESULT EngineSpecificationObject::get_VersionIndependentFullName(BSTR* value) {
  return AnswerBstr(entry_.name, value);
}
HRESULT EngineSpecificationObject::get_FamilyName(BSTR* value) {
  // Takes the name up to its first blank: "Engine A" gives "Engine". Without a blank, find returns
  // npos and substr keeps the whole name.
  return AnswerBstr(std::u16string_view(entry_.name).substr(0, entry_.name.find(u' ')), value);
}
HRESULT EngineSpecificationObject::get_MajorVersionName(BSTR* value) {
  return AnswerBstr(entry_.version, value);
}
HRESULT EngineSpecificationObject::get_DetailedVersionInfo(BSTR* value) {
  // An entry holds a single version text, so this answer equals the major version name.
  return AnswerBstr(entry_.version, value);
}
HRESULT EngineSpecificationObject::get_LanguagePair(BSTR* value) {
  // pair() builds a temporary string, which lives until the call has returned.
  return AnswerBstr(entry_.pair(), value);
}
HRESULT EngineSpecificationObject::get_SourceLanguage(BSTR* value) {
  return AnswerBstr(entry_.source, value);
}
HRESULT EngineSpecificationObject::get_TargetLanguage(BSTR* value) {
  return AnswerBstr(entry_.target, value);
}
HRESULT EngineSpecificationObject::get_TranslationEngineProgID(BSTR* value) {
  return AnswerBstr(entry_.engine_progid, value);
}
HRESULT EngineSpecificationObject::get_PreferencesEditorProgID(BSTR* value) {
  return AnswerBstr(entry_.preferences_editor, value);
}
HRESULT EngineSpecificationObject::get_DictionaryBrowserProgID(BSTR* value) {
  return AnswerBstr(entry_.dictionary_browser, value);
}
HRESULT EngineSpecificationObject::get_UserDictionaryEditorProgID(BSTR* value) {
  return AnswerBstr(entry_.user_dictionary_editor, value);
}
HRESULT EngineSpecificationObject::get_TMAEditorProgID(BSTR* value) {
  return AnswerBstr(entry_.tma_editor, value);
}
HRESULT EngineSpecificationObject::get_FuzzyMatchEditorProgID(BSTR* value) {
  // EngineEntry has no field for this editor, hence the empty text.
  return AnswerBstr(u"", value);
}

HRESULT EngineSpecificationObject::GetRemoteTranslationEngine(IDispatch** engine) {
  if (engine == nullptr) return E_POINTER;
  *engine = nullptr;
  CLSID clsid;
  // A ProgID that cannot be resolved returns its own error, with the out pointer already null.
  const HRESULT hr = CLSIDFromProgID(entry_.engine_progid.c_str(), &clsid);
  if (FAILED(hr)) return hr;
  // Nothing is cached: each call makes a new activation request, and the caller owns the reference
  // it gets.
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(engine));
}

}  // namespace pellam::standins
