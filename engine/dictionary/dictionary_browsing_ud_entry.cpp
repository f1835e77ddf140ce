/*
 * Lets a client read and edit one user-dictionary entry held in memory. Its state is the texts and
 * the plural flag kept by the shared read-only face, so an edit shows at once through both
 * interfaces. Only four texts can be changed: part of speech, singular, plural and base form.
 * Setters for anything else store nothing, and either answer S_OK or refuse with E_FAIL, so
 * success alone does not prove that a value was kept.
 */
#include "engine/dictionary/dictionary_browsing_ud_entry.h"

#include <new>

#include "engine/dictionary/bstr_list.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::engine::dictionary {

namespace {

// Replaces `field` by the text of `value`.
HRESULT Store(std::u16string& field, BSTR value) {
  // Copying the text may allocate and throw, and an exception must not leave a COM method, so the
  // assignment runs inside the guard.
  return GuardComCall({}, [&] {
    field = BstrView(value);
    return S_OK;
  });
}

}  // namespace

ComPtr<IDispatch> DictionaryBrowsingUDEntry::Make(EntryTexts texts, bool plural) {
  auto made = MakeComObject<DictionaryBrowsingUDEntry>(std::move(texts), plural);
  // The object reaches IDispatch through two interfaces, so the cast has to name one of them;
  // without it the conversion would be ambiguous.
  return ComPtr<IDispatch>(static_cast<IDictionaryLookupResultEntry*>(made.Get()));
}

// Both interfaces declare this getter and the ones that follow, and one override serves both. The
// qualified call picks the base version; an unqualified one would call itself forever.
HRESULT DictionaryBrowsingUDEntry::get_SourcePartOfSpeech(BSTR* value) {
  return LookupResultEntryFace::get_SourcePartOfSpeech(value);
}
HRESULT DictionaryBrowsingUDEntry::get_SourceSubPartOfSpeech(BSTR* value) {
  return LookupResultEntryFace::get_SourceSubPartOfSpeech(value);
}
HRESULT DictionaryBrowsingUDEntry::get_SourceInflectionPattern(BSTR* value) {
  return LookupResultEntryFace::get_SourceInflectionPattern(value);
}
HRESULT DictionaryBrowsingUDEntry::get_SourceGender(BSTR* value) {
  return LookupResultEntryFace::get_SourceGender(value);
}
HRESULT DictionaryBrowsingUDEntry::get_SourceDialect(BSTR* value) {
  return LookupResultEntryFace::get_SourceDialect(value);
}
HRESULT DictionaryBrowsingUDEntry::get_TranslationPartOfSpeech(BSTR* value) {
  return LookupResultEntryFace::get_TranslationPartOfSpeech(value);
}
HRESULT DictionaryBrowsingUDEntry::get_TranslationSubPartOfSpeech(BSTR* value) {
  return LookupResultEntryFace::get_TranslationSubPartOfSpeech(value);
}
HRESULT DictionaryBrowsingUDEntry::get_TranslationInflectionPattern(BSTR* value) {
  return LookupResultEntryFace::get_TranslationInflectionPattern(value);
}
HRESULT DictionaryBrowsingUDEntry::get_TranslationGender(BSTR* value) {
  return LookupResultEntryFace::get_TranslationGender(value);
}
HRESULT DictionaryBrowsingUDEntry::get_TranslationDialect(BSTR* value) {
  return LookupResultEntryFace::get_TranslationDialect(value);
}
HRESULT DictionaryBrowsingUDEntry::get_SemanticSlot(BSTR slot, VARIANT* atoms) {
  return LookupResultEntryFace::get_SemanticSlot(slot, atoms);
}
HRESULT DictionaryBrowsingUDEntry::get_MiscelaneousAttribute(BSTR attribute, BSTR* value) {
  return LookupResultEntryFace::get_MiscelaneousAttribute(attribute, value);
}

// The copy takes the current texts and the plural flag, so later edits to either entry leave the
// other alone. Detach passes the reference to the caller, who must release it and must check for
// null even on S_OK.
HRESULT DictionaryBrowsingUDEntry::get_Clone(IDispatch** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  try {
    *copy = Make(texts_, plural_).Detach();
  } catch (const std::bad_alloc&) {
    // Out of memory: the caller gets no copy, and the call still succeeds.
  }
  return S_OK;
}

HRESULT DictionaryBrowsingUDEntry::put_SourcePartOfSpeech(BSTR value) {
  return Store(texts_.part_of_speech, value);
}

// Accepted but dropped: a later read does not return the value.
HRESULT DictionaryBrowsingUDEntry::put_SourceSubPartOfSpeech(BSTR) {
  return S_OK;
}

HRESULT DictionaryBrowsingUDEntry::get_SourceInflection(BSTR inflection, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  const std::u16string_view name = BstrView(inflection);
  // The wildcard prefers the singular and falls back to the plural. With singular empty and plural
  // "mice" it answers "mice"; with singular "mouse" it answers "mouse". If the pair has no plural,
  // an empty singular is answered as it is.
  if (name == kMatchAnyInflection) {
    return AnswerBstr(texts_.singular.empty() && plural_ ? texts_.plural : texts_.singular, value);
  }
  if (name == kSingular) return AnswerBstr(texts_.singular, value);
  if (name == kPlural && plural_) return AnswerBstr(texts_.plural, value);
  // An unknown name, or the plural in a pair without one, succeeds with a null BSTR, which by COM
  // convention reads as an empty string.
  return S_OK;
}

// The wildcard is good for reading only: here it matches no field and, like an unknown name,
// changes nothing while still answering S_OK.
HRESULT DictionaryBrowsingUDEntry::put_SourceInflection(BSTR inflection, BSTR value) {
  const std::u16string_view name = BstrView(inflection);
  if (name == kSingular) return Store(texts_.singular, value);
  if (name == kPlural && plural_) return Store(texts_.plural, value);
  return S_OK;
}

HRESULT DictionaryBrowsingUDEntry::put_SourceInflectionPattern(BSTR) {
  return E_FAIL;
}

HRESULT DictionaryBrowsingUDEntry::put_SourceGender(BSTR) {
  return E_FAIL;
}

HRESULT DictionaryBrowsingUDEntry::put_SourceDialect(BSTR) {
  return E_FAIL;
}

HRESULT DictionaryBrowsingUDEntry::put_TranslationPartOfSpeech(BSTR value) {
  // The part-of-speech text serves both sides; the translation side cannot
  // set another.
  const std::u16string_view text = BstrView(value);
  // With "Noun" stored, "Noun" or an empty text succeeds and "Verb" fails. The comparison is exact
  // and uses the current value, so the source part of speech has to be set first.
  return text.empty() || text == texts_.part_of_speech ? S_OK : E_FAIL;
}

HRESULT DictionaryBrowsingUDEntry::put_TranslationSubPartOfSpeech(BSTR) {
  return E_FAIL;
}

// The inflection name is ignored, here and in the setter: every name reads and overwrites the same
// base form.
HRESULT DictionaryBrowsingUDEntry::get_TranslationInflection(BSTR, BSTR* value) {
  return AnswerBstr(texts_.base_form, value);
}

HRESULT DictionaryBrowsingUDEntry::put_TranslationInflection(BSTR, BSTR value) {
  return Store(texts_.base_form, value);
}

HRESULT DictionaryBrowsingUDEntry::put_TranslationInflectionPattern(BSTR) {
  return E_FAIL;
}

// Unlike the translation pattern and dialect, a gender is accepted, though it is not stored.
HRESULT DictionaryBrowsingUDEntry::put_TranslationGender(BSTR) {
  return S_OK;
}

HRESULT DictionaryBrowsingUDEntry::put_TranslationDialect(BSTR) {
  return E_FAIL;
}

HRESULT DictionaryBrowsingUDEntry::put_SemanticSlot(BSTR, VARIANT) {
  return E_FAIL;
}

HRESULT DictionaryBrowsingUDEntry::put_MiscelaneousAttribute(BSTR, BSTR) {
  return S_OK;
}

HRESULT DictionaryBrowsingUDEntry::get_PreferredPOS(BSTR* value) {
  // The entry stores no preferred part of speech.
  return AnswerBstr(u"", value);
}

HRESULT DictionaryBrowsingUDEntry::put_PreferredPOS(BSTR) {
  return E_FAIL;
}

}  // namespace pellam::engine::dictionary
