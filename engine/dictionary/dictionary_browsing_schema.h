// DictionaryBrowsingSchema: tells a client the shape of a pair's entries:
// its languages, part-of-speech names and inflection names. A new object is
// made for every request; it only reads the pair's constant rules, so any
// thread may call it.
#pragma once

#include "engine/dictionary/dictionary_pair_rules.h"
#include "interfaces/dictionary_browsing.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine::dictionary {

class DictionaryBrowsingSchema final
    : public ComObject<DictionaryBrowsingSchema, DispatchImpl<IDictionaryBrowsingSchema>> {
 public:
  explicit DictionaryBrowsingSchema(const DictionaryPairRules& rules) : rules_(rules) {}

  HRESULT get_SourceLanguage(BSTR* language) override;
  HRESULT get_TranslationLanguage(BSTR* language) override;
  HRESULT get_SourcePOSVector(VARIANT* names) override;
  HRESULT get_SourceInflectionNames(BSTR part_of_speech, VARIANT* names) override;
  HRESULT get_SourceInflectionNamePreferredShown(BSTR inflection, LONG* shown) override;
  HRESULT get_TranslationPOSVector(VARIANT* names) override;
  HRESULT get_TranslationInflectionNames(BSTR part_of_speech, VARIANT* names) override;
  HRESULT get_TranslationInflectionNamePreferredShown(BSTR inflection, LONG* shown) override;
  HRESULT get_SemanticSlotNames(BSTR part_of_speech, VARIANT* names) override;
  HRESULT get_SemanticAtomNames(VARIANT* names) override;

 private:
  const DictionaryPairRules& rules_;
};

}  // namespace pellam::engine::dictionary
