// TranslationEngine: the one creatable object of an engine server, the
// client's handle on its language pair. It holds the current translation
// style and the client's error object, translates synchronously or in the
// background, and answers the pair's side services (its TranslationEngineSpecification, default
// style, alternate words, sentence ends, part-of-speech names, file
// analysis, translation contexts, dictionary browsing and lists, features).
// Calls arrive on any thread, also at once on one object: the held style and
// error object are swapped and copied under a lock, and a call works with
// the copy it took. Holds one server lock.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "common/server/server_lock.h"
#include "engine/server/available_dictionaries.h"
#include "engine/server/engine_services.h"
#include "engine/variants/engine_profile.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace pellam::engine {

class TranslationEngine final
    : public ComObject<
          TranslationEngine, DispatchImpl<ITranslationEngine3>, DispatchImpl<IAlternateWord3>,
          DispatchImpl<IFinePOSInfo>, DispatchImpl<ISentenceEndFinder3>,
          DispatchImpl<IHalvornFileAnalyzer>, DispatchImpl<IDictionaryBrowsingFinder>,
          DispatchImpl<ITranslationContextProducer>, DispatchImpl<IFeaturesSupported>,
          SupportErrorInfoFor<ITranslationEngine3>, DispatchImpl<IHNDictionaryInformation>> {
 public:
  TranslationEngine(const EngineProfile& profile, const EngineServices& services);

  // A build without dictionary services answers neither alternate words nor
  // dictionary browsing.
  HRESULT QueryInterface(REFIID iid, void** out) override;

  // ITranslationEngine3
  HRESULT get_TranslationEngineSpecification(IDispatch** description) override;
  HRESULT ShallowClone(IDispatch** copied) override;
  HRESULT get_Preferences(IDispatch** preferences) override;
  HRESULT put_Preferences(IDispatch* preferences) override;
  HRESULT get_ErrorInterface(IDispatch** error_interface) override;
  HRESULT put_ErrorInterface(IDispatch* error_interface) override;
  HRESULT GetDefaultPreferences(IDispatch** preferences) override;
  // Fails (E_FAIL, with the first error's text as error information) when
  // the run reported an error, which the client's error object also gets.
  HRESULT Translate(BSTR source_text, BSTR* translated_text) override;
  HRESULT TranslateOneSentence(BSTR source_text, BSTR* translated_text) override;
  HRESULT StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress,
                           IDispatch* start_context, IDispatch** background) override;

  // IAlternateWord3
  HRESULT GenerateAlternateWords(BSTR sentence, UINT word_start, UINT word_end, UINT source_pos,
                                 BSTR target_word, UINT target_pos, UINT dict_word_len,
                                 IDispatch** alternates) override;
  // IFinePOSInfo
  HRESULT GetHighLevelPOSName(UINT code, BSTR* name) override;
  // ISentenceEndFinder3
  HRESULT FindNextEnd(IDispatch* source, UINT start_from, IDispatch* error_interface,
                      UINT* sentence_end) override;
  HRESULT FindNextEndsTimed(IDispatch* source, UINT start_from, IDispatch* error_interface,
                            UINT millisec, VARIANT* sentence_ends) override;
  // IHalvornFileAnalyzer
  HRESULT AnalyzeFile(BSTR file_name, IDispatch* source, IDispatch** document) override;
  // IDictionaryBrowsingFinder
  HRESULT GetDictionaryBrowsingInterface(IDispatch* preferences, IDispatch** result) override;
  // ITranslationContextProducer
  HRESULT HasContext(LONG* result) override;
  HRESULT BuildContext(IDispatch* initial_context, IDispatch* source,
                       IDispatch** result_context) override;
  // IFeaturesSupported
  HRESULT FeatureSupported(BSTR feature_name, LONG* supported) override;
  // IHNDictionaryInformation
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
  ComPtr<IDispatch> Preferences() const;
  ComPtr<IDispatch> ErrorInterface() const;
  // The held style, made the default style first when none is held.
  ComPtr<IDispatch> EnsurePreferences();
  ComPtr<IDispatch> MakeDefaultPreferences();
  // A background translation of the held style, started with `error_interface`.
  ComPtr<IDispatch> StartBackground(IDispatch* source, IDispatch* sink, IDispatch* progress,
                                    IDispatch* start_context, IDispatch* error_interface);
  std::vector<UINT> FindEnds(IDispatch* source, UINT start_from, IDispatch* error_interface,
                             UINT millisec);
  // Calls `member` on the build's user-data services; E_NOTIMPL without.
  template <typename Member>
  HRESULT ForwardDictionaryInformation(Member&& member) {
    if (!services_.make_dictionary_information) return E_NOTIMPL;
    ComPtr<IHNDictionaryInformation> information;
    if (const HRESULT hr = GuardComCall({},
                                        [&] {
                                          information = services_.make_dictionary_information();
                                          return information ? S_OK : E_FAIL;
                                        });
        FAILED(hr)) {
      return hr;
    }
    return member(information.Get());
  }

  ServerLock lock_;
  const EngineProfile& profile_;
  const EngineServices& services_;

  mutable std::mutex mu_;  // guards the two members below
  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> error_interface_;
  AvailableDictionaries dictionaries_;
};

}  // namespace pellam::engine
