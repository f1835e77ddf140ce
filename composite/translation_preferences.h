// TranslationPreferences: the translation style of a composite engine. It
// holds a name-to-value map of its own and the preferences objects of the
// two engines it chains (input: source to pivot; output: pivot to target),
// with the three pairs' names.
//
// Routing: get_Preference answers from the English-Japanese leg's object
// when either leg translates between English and Japanese (the input leg
// first), else from the own map. Writes and clears go to the own map, and
// for "SGML" and "HTML" (exact case) also to both legs.
//
// Saved form (IPersistStream, and the stream "CONTENTS" of IPersistStorage):
// the own map as a style record, then the input leg's and the output leg's
// own saved forms. The dirty state follows one count, get_ChangeCount (the
// own changes plus both legs'): InitNew and a clearing Save remember it,
// IsDirty compares it. A Load counts as a change (as the legs' own loads
// do); a failed Load leaves the own map as it was.
//
// Thread-safe: the own map and the remembered count are under the object's
// lock, which is never held while calling a leg, a stream or a storage.
// Not guaranteed: a Save racing with changes sees each leg before or after
// each change.
#pragma once

#include <mutex>
#include <string>

#include "common/server/server_lock.h"
#include "common/style/preference_table.h"
#include "interfaces/composite_engine.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/storage/storage.h"

namespace pellam::composite {

class TranslationPreferences final
    : public ComObject<TranslationPreferences, DispatchImpl<ITranslationPreferences2>,
                       DispatchImpl<ICompositeTranslationPreferences>,
                       SupportErrorInfoFor<ITranslationPreferences2>, IPersistStorage,
                       IPersistStream> {
 public:
  struct Legs {
    std::u16string composite_pair;  // "Japanese to Korean"
    std::u16string input_pair;      // "Japanese to English"
    std::u16string output_pair;     // "English to Korean"
    ComPtr<IDispatch> input;        // the legs' preferences objects, never null
    ComPtr<IDispatch> output;
  };

  // Raises E_INVALIDARG when a leg's object is missing.
  explicit TranslationPreferences(Legs legs);

  // A style for a new composite engine: an empty own map and each engine's
  // default preferences, each leg named by its engine's specification.
  // Raises E_NOINTERFACE for a missing engine or one without
  // ITranslationEngine3, and an engine call's failure.
  static ComPtr<TranslationPreferences> ForEngines(std::u16string composite_pair,
                                                   IDispatch* input_engine,
                                                   IDispatch* output_engine);

  // IUnknown: IPersist alone is not answered.
  HRESULT QueryInterface(REFIID iid, void** out) override;

  // ITranslationPreferences2
  HRESULT get_Preference(BSTR name, BSTR* value) override;
  HRESULT put_Preference(BSTR name, BSTR value) override;
  HRESULT ClearPreference(BSTR name) override;
  HRESULT ClearAllPreferences() override;
  HRESULT get_PreferenceTags(VARIANT* names) override;
  HRESULT get_ChangeCount(UINT* change_count) override;
  HRESULT IncrementChangeCount() override;
  HRESULT Clone(IDispatch** copy) override;
  HRESULT MergeInPreferences(IDispatch* source) override;
  HRESULT Validate(IDispatch* error_interface) override;
  HRESULT ValidateDictionary(BSTR dictionary_name, IDispatch* error_interface) override;
  HRESULT get_DictionarySuffixes(VARIANT* suffixes) override;
  HRESULT IsSystemDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsTechnicalDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsUserDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsTMADictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsSEFDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsPreEditDictionaryName(BSTR name, LONG* valid) override;
  HRESULT IsPostEditDictionaryName(BSTR name, LONG* valid) override;

  // ICompositeTranslationPreferences
  HRESULT get_InputEnginePrefsObject(IDispatch** prefs) override;
  HRESULT get_OutputEnginePrefsObject(IDispatch** prefs) override;
  HRESULT get_CompositeLanguagePair(BSTR* pair) override;
  HRESULT get_InputEngineLanguagePair(BSTR* pair) override;
  HRESULT get_OutputEngineLanguagePair(BSTR* pair) override;

  // IPersist, IPersistStream and IPersistStorage
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clear_dirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT InitNew(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT Save(IStorage* storage, BOOL same_as_load) override;
  HRESULT SaveCompleted(IStorage* storage) override;
  HRESULT HandsOffStorage() override;

 private:
  // The sum of the own and the legs' change counts; raises a leg's failure.
  UINT TotalChangeCount();
  void SaveRecord(IStream* stream, bool clear_dirty);

  const ServerLock server_lock_;
  const Legs legs_;
  std::mutex lock_;
  PreferenceTable own_;
  UINT saved_change_count_ = 0;
};

}  // namespace pellam::composite
