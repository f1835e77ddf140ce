// DictionaryInformation: the user-data services of an engine that has its
// own user-data files (IHNDictionaryInformation), over a UserDataCatalog of
// the pair's user-data folder. The engine object forwards its members here
// when its build supplies one (EngineServices::make_dictionary_information).
// Kinds 2, 4, 8, 16, 32 and 128; messages in English and Japanese ("Japanese"
// as the language asks for Japanese, anything else English).
// Any thread; every call reads the file system afresh.
#pragma once

#include "engine/variants/engine_profile.h"
#include "engine/variants/user_data_catalog.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::variants {

class DictionaryInformation final
    : public ComObject<DictionaryInformation, DispatchImpl<IHNDictionaryInformation>> {
 public:
  explicit DictionaryInformation(UserDataCatalog catalog);

  // The object of the pair of `profile`, over its folder among the user's
  // data folders; raises when that folder cannot be formed.
  static ComPtr<IHNDictionaryInformation> ForProfile(const EngineProfile& profile);
  // Creates the pair's standard user dictionary, example-sentence file and
  // learning folder ("_PellamUser") where they are missing; quiet when the
  // folder cannot be formed or a file not made.
  static void PrepareStandardFiles(const EngineProfile& profile);

  HRESULT GetErrorMessage(INT code, BSTR language, BSTR* message) override;
  HRESULT GetAvailableDictionaries(LONG kind, VARIANT* names, INT* error_code) override;
  HRESULT CreateDictionary(LONG kind, BSTR name, INT* error_code) override;
  HRESULT DeleteDictionary(LONG kind, BSTR name, INT* error_code) override;
  HRESULT RenameDictionary(LONG kind, BSTR new_name, BSTR old_name, INT* error_code) override;
  HRESULT GetDictionaryFilePath(LONG kind, BSTR name, BSTR* path) override;
  HRESULT GetDictionaryMangledName(LONG kind, BSTR name, BSTR* mangled) override;
  HRESULT LimitNewFileName(LONG kind, INT* limit) override;
  HRESULT IsValidNewFileName(LONG kind, BSTR pretty_name, INT* error_code) override;

 private:
  UserDataCatalog catalog_;
};

}  // namespace pellam::variants
