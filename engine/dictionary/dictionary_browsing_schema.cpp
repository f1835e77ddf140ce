/*
 * Tells a client what the entries of a language pair look like. The source side and both language
 * names are read from the pair's rules, while the translation side is fixed here: no parts of
 * speech and a single inflection name. Part-of-speech and inflection arguments are ignored, so the
 * answers are the same for every value passed.
 */
#include "engine/dictionary/dictionary_browsing_schema.h"

#include "engine/dictionary/bstr_list.h"

namespace pellam::engine::dictionary {

namespace {

// Answers 1 for both sides' inflections; a null pointer gets E_POINTER before anything is written.
HRESULT Shown(LONG* shown) {
  if (!shown) return E_POINTER;
  *shown = 1;
  return S_OK;
}

}  // namespace

HRESULT DictionaryBrowsingSchema::get_SourceLanguage(BSTR* language) {
  return AnswerBstr(rules_.source_language, language);
}

HRESULT DictionaryBrowsingSchema::get_TranslationLanguage(BSTR* language) {
  return AnswerBstr(rules_.translation_language, language);
}

HRESULT DictionaryBrowsingSchema::get_SourcePOSVector(VARIANT* names) {
  return GiveList(rules_.source_pos_names, names);
}

HRESULT DictionaryBrowsingSchema::get_SourceInflectionNames(BSTR, VARIANT* names) {
  return GiveList(rules_.source_inflection_names, names);
}

HRESULT DictionaryBrowsingSchema::get_SourceInflectionNamePreferredShown(BSTR, LONG* shown) {
  return Shown(shown);
}

HRESULT DictionaryBrowsingSchema::get_TranslationPOSVector(VARIANT* names) {
  return GiveList({}, names);
}

// One name is enough because a user entry keeps a single translation text, its base form.
HRESULT DictionaryBrowsingSchema::get_TranslationInflectionNames(BSTR, VARIANT* names) {
  return GiveList({std::u16string(kBaseForm)}, names);
}

HRESULT DictionaryBrowsingSchema::get_TranslationInflectionNamePreferredShown(BSTR, LONG* shown) {
  return Shown(shown);
}

HRESULT DictionaryBrowsingSchema::get_SemanticSlotNames(BSTR, VARIANT* names) {
  return GiveList({}, names);
}

HRESULT DictionaryBrowsingSchema::get_SemanticAtomNames(VARIANT* names) {
  return GiveList({}, names);
}

}  // namespace pellam::engine::dictionary
