// TranslationPreferences: the COM object holding one translation style, its
// named preferences, saved and loaded as the style record through
// IPersistStream and (in the stream "CONTENTS") IPersistStorage, and the
// display names of the dictionaries it names (IDictionaryNameInfo).
//
// Threading: free-threaded. One lock serialises every member's access to
// the table and the display-name caches; it is never held while calling
// out (to a stream, storage, another preferences object or an error
// interface). While it exists the object holds one lock on the server
// process.
// Not guaranteed: a Load or Save racing with changes sees the table either
// before or after each change, not a mixture.
#pragma once

#include <filesystem>
#include <mutex>

#include "common/server/server_lock.h"
#include "common/style/dictionary_name.h"
#include "common/style/preference_table.h"
#include "engine/server/dictionary_display_names.h"
#include "engine/variants/engine_profile.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/storage/storage.h"

namespace pellam::engine {

class TranslationPreferences final
    : public ComObject<TranslationPreferences, DispatchImpl<ITranslationPreferences2>,
                       DispatchImpl<IDictionaryNameInfo>,
                       SupportErrorInfoFor<ITranslationPreferences2>, IPersistStorage,
                       IPersistStream> {
 public:
  // The stream of a storage that holds the record.
  static constexpr const char16_t* kContentsStream = u"CONTENTS";

  // An empty, clean style of the build `profile` describes: GetClassID
  // reports its preferences class, dictionary kinds follow its pair suffix,
  // and its dictionary list files are looked for in `program_folder`.
  TranslationPreferences(const EngineProfile& profile, std::filesystem::path program_folder);

  // A new object holding the build's default style (dirty; for the
  // reference build, change count 8).
  static ComPtr<TranslationPreferences> CreateDefault(const EngineProfile& profile,
                                                      std::filesystem::path program_folder);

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

  // IDictionaryNameInfo
  HRESULT GetPrettySystemDictName(BSTR file, BSTR ui_language, BSTR* pretty_name) override;
  HRESULT GetPrettyUserDictName(BSTR file, BSTR ui_language, BSTR* pretty_name) override;
  HRESULT GetPrettyUserTMAName(BSTR file, BSTR ui_language, BSTR* pretty_name) override;
  HRESULT GetPrettyTechDictName(BSTR file, BSTR ui_language, BSTR* pretty_name) override;
  HRESULT GetPrettySEFDictName(BSTR file, BSTR ui_language, BSTR* pretty_name) override;
  HRESULT GetPrettyPreDictName(BSTR file, BSTR ui_language, BSTR* pretty_name) override;
  HRESULT GetPrettyPostDictName(BSTR file, BSTR ui_language, BSTR* pretty_name) override;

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
  template <typename Body>
  HRESULT PrettyName(BSTR* pretty_name, Body&& body);
  HRESULT KindTest(BSTR name, LONG* valid, DictionaryKind kind) const;
  void Put(std::u16string_view name, std::u16string_view value);
  // Writes the record; failures other than the stream's own give `other_failure`.
  HRESULT SaveRecord(IStream* stream, bool clear_dirty, HRESULT other_failure);

  const ServerLock server_lock_;
  const EngineProfile& profile_;
  const DictionaryName names_;
  const std::filesystem::path program_folder_;
  std::mutex lock_;
  PreferenceTable table_;
  DictionaryDisplayNames display_names_;
};

// Writes the default style of `profile` into `preferences`: its dictionary
// list, then its named values. Raises the preferences object's failures.
void WriteDefaultStyle(const EngineProfile& profile, IDispatch* preferences);

}  // namespace pellam::engine
