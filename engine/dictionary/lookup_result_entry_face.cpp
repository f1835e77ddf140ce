/*
 * Answers a client's reads of one entry from the strings in texts_, which the deriving class
 * fills. Facts those strings do not cover, such as gender or dialect, are answered with kUnknown
 * or with an empty string or list, not refused. A single string goes out through AnswerBstr and a
 * list through GiveList, and what these return is the getter's own result.
 */
#include "engine/dictionary/lookup_result_entry_face.h"

#include <string>
#include <vector>

#include "engine/dictionary/bstr_list.h"
#include "platform/com/bstr.h"

namespace pellam::engine::dictionary {

HRESULT LookupResultEntryFace::get_dictionaryName(BSTR* name) {
  return AnswerBstr(texts_.dictionary, name);
}

HRESULT LookupResultEntryFace::get_SourcePartOfSpeech(BSTR* value) {
  return AnswerBstr(texts_.part_of_speech, value);
}

HRESULT LookupResultEntryFace::get_SourceSubPartOfSpeech(BSTR* value) {
  return AnswerBstr(kUnknown, value);
}

// Asked for any form, it leaves empty texts out; asked for one by name, it gives that text even
// when empty. With singular "" and plural "ねこ", the match-any name gives one item, "ねこ", and
// "Singular" gives one item, "". An unknown name, or "Plural" while plural_ is false, gives an
// empty list.
HRESULT LookupResultEntryFace::get_SourceInflection(BSTR inflection, VARIANT* texts) {
  const std::u16string_view name = BstrView(inflection);
  std::vector<std::u16string> items;
  if (name == kMatchAnyInflection) {
    if (!texts_.singular.empty()) items.push_back(texts_.singular);
    if (plural_ && !texts_.plural.empty()) items.push_back(texts_.plural);
  } else if (name == kSingular) {
    items.push_back(texts_.singular);
  } else if (name == kPlural && plural_) {
    items.push_back(texts_.plural);
  }
  return GiveList(items, texts);
}

HRESULT LookupResultEntryFace::get_SourceInflectionPattern(BSTR* value) {
  return AnswerBstr(kUnknown, value);
}

HRESULT LookupResultEntryFace::get_SourceGender(BSTR* value) {
  return AnswerBstr(kUnknown, value);
}

HRESULT LookupResultEntryFace::get_SourceDialect(BSTR* value) {
  return AnswerBstr(kUnknown, value);
}

// The same text as the source side: an entry holds one part of speech for both.
HRESULT LookupResultEntryFace::get_TranslationPartOfSpeech(BSTR* value) {
  return AnswerBstr(texts_.part_of_speech, value);
}

HRESULT LookupResultEntryFace::get_TranslationSubPartOfSpeech(BSTR* value) {
  return AnswerBstr(kUnknown, value);
}

// The inflection name is ignored, so the list has exactly one item whatever is asked.
HRESULT LookupResultEntryFace::get_TranslationInflection(BSTR, VARIANT* texts) {
  return GiveList({texts_.base_form}, texts);
}

HRESULT LookupResultEntryFace::get_TranslationInflectionPattern(BSTR* value) {
  return AnswerBstr(kUnknown, value);
}

HRESULT LookupResultEntryFace::get_TranslationGender(BSTR* value) {
  return AnswerBstr(kUnknown, value);
}

HRESULT LookupResultEntryFace::get_TranslationDialect(BSTR* value) {
  return AnswerBstr(kUnknown, value);
}

HRESULT LookupResultEntryFace::get_SemanticSlot(BSTR, VARIANT* atoms) {
  // Nothing in the suite fills semantic atoms.
  return GiveList({}, atoms);
}

HRESULT LookupResultEntryFace::get_MiscelaneousAttribute(BSTR, BSTR* value) {
  return AnswerBstr(u"", value);
}

}  // namespace pellam::engine::dictionary
