// DictionaryBrowsingUDEntry: one user-dictionary entry, read like any entry
// and edited through IDictionaryLookupResultEntry_UDEntry. An entry is a
// detached copy: editing it changes no dictionary until it is passed to
// UpdateEntry. Not guarded: one client thread uses an entry at a time.
#pragma once

#include "engine/dictionary/lookup_result_entry_face.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace pellam::engine::dictionary {

class DictionaryBrowsingUDEntry final
    : public ComObject<DictionaryBrowsingUDEntry, LookupResultEntryFace,
                       DispatchImpl<IDictionaryLookupResultEntry_UDEntry>> {
 public:
  // `plural`: whether the pair's entries hold a second source form; without,
  // "Plural" is neither answered nor stored.
  explicit DictionaryBrowsingUDEntry(EntryTexts texts, bool plural = true) {
    texts_ = std::move(texts);
    plural_ = plural;
  }

  // A new entry with `texts`, as IDispatch (its read-only face).
  static ComPtr<IDispatch> Make(EntryTexts texts, bool plural = true);

  // Members both faces share answer alike.
  HRESULT get_SourcePartOfSpeech(BSTR* value) override;
  HRESULT get_SourceSubPartOfSpeech(BSTR* value) override;
  HRESULT get_SourceInflectionPattern(BSTR* value) override;
  HRESULT get_SourceGender(BSTR* value) override;
  HRESULT get_SourceDialect(BSTR* value) override;
  HRESULT get_TranslationPartOfSpeech(BSTR* value) override;
  HRESULT get_TranslationSubPartOfSpeech(BSTR* value) override;
  HRESULT get_TranslationInflectionPattern(BSTR* value) override;
  HRESULT get_TranslationGender(BSTR* value) override;
  HRESULT get_TranslationDialect(BSTR* value) override;
  HRESULT get_SemanticSlot(BSTR slot, VARIANT* atoms) override;
  HRESULT get_MiscelaneousAttribute(BSTR attribute, BSTR* value) override;

  // IDictionaryLookupResultEntry_UDEntry
  HRESULT get_Clone(IDispatch** copy) override;
  HRESULT put_SourcePartOfSpeech(BSTR value) override;
  HRESULT put_SourceSubPartOfSpeech(BSTR value) override;
  HRESULT get_SourceInflection(BSTR inflection, BSTR* value) override;
  HRESULT put_SourceInflection(BSTR inflection, BSTR value) override;
  HRESULT put_SourceInflectionPattern(BSTR value) override;
  HRESULT put_SourceGender(BSTR value) override;
  HRESULT put_SourceDialect(BSTR value) override;
  HRESULT put_TranslationPartOfSpeech(BSTR value) override;
  HRESULT put_TranslationSubPartOfSpeech(BSTR value) override;
  HRESULT get_TranslationInflection(BSTR inflection, BSTR* value) override;
  HRESULT put_TranslationInflection(BSTR inflection, BSTR value) override;
  HRESULT put_TranslationInflectionPattern(BSTR value) override;
  HRESULT put_TranslationGender(BSTR value) override;
  HRESULT put_TranslationDialect(BSTR value) override;
  HRESULT put_SemanticSlot(BSTR slot, VARIANT atoms) override;
  HRESULT put_MiscelaneousAttribute(BSTR attribute, BSTR value) override;
  HRESULT get_PreferredPOS(BSTR* value) override;
  HRESULT put_PreferredPOS(BSTR value) override;

  using LookupResultEntryFace::get_SourceInflection;
  using LookupResultEntryFace::get_TranslationInflection;
};

}  // namespace pellam::engine::dictionary
