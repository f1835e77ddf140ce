// LookupResultEntryFace: the read-only face (IDictionaryLookupResultEntry)
// that every dictionary entry object shows, over the entry's texts; an entry
// of a pair without a second source form answers no "Plural". The
// entry classes derive from it. Texts are not guarded: an entry is used by
// one client thread at a time.
#pragma once

#include <string_view>

#include "engine/dictionary/entry_texts.h"
#include "interfaces/dictionary_browsing.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine::dictionary {

class LookupResultEntryFace : public DispatchImpl<IDictionaryLookupResultEntry> {
 public:
  HRESULT get_dictionaryName(BSTR* name) override;
  HRESULT get_SourcePartOfSpeech(BSTR* value) override;
  HRESULT get_SourceSubPartOfSpeech(BSTR* value) override;
  HRESULT get_SourceInflection(BSTR inflection, VARIANT* texts) override;
  HRESULT get_SourceInflectionPattern(BSTR* value) override;
  HRESULT get_SourceGender(BSTR* value) override;
  HRESULT get_SourceDialect(BSTR* value) override;
  HRESULT get_TranslationPartOfSpeech(BSTR* value) override;
  HRESULT get_TranslationSubPartOfSpeech(BSTR* value) override;
  HRESULT get_TranslationInflection(BSTR inflection, VARIANT* texts) override;
  HRESULT get_TranslationInflectionPattern(BSTR* value) override;
  HRESULT get_TranslationGender(BSTR* value) override;
  HRESULT get_TranslationDialect(BSTR* value) override;
  HRESULT get_SemanticSlot(BSTR slot, VARIANT* atoms) override;
  HRESULT get_MiscelaneousAttribute(BSTR attribute, BSTR* value) override;

  const EntryTexts& texts() const { return texts_; }

 protected:
  LookupResultEntryFace() = default;
  ~LookupResultEntryFace() = default;

  EntryTexts texts_;
  // Whether the pair's entries hold a second source form ("Plural").
  bool plural_ = true;
};

}  // namespace pellam::engine::dictionary
