// TranslationEngine: the composite engine of one language pair, fixed at
// construction. It chains two direct engines through a pivot language (the
// input engine: source to pivot; the output engine: pivot to target), made
// by the first operation that needs them with the pivot the user chose (when
// it still joins the pair, else the first one); the pivot stays for the
// object's life. To a client it looks like a direct engine and also hands
// out the pivot-language text (ICompositeTranslationEngine).
//
// Preferences are a composite TranslationPreferences whose two parts go to
// the sub-engines; set before the sub-engines exist, they reach them when
// they are made. Feature and part-of-speech questions follow the sub-engines
// without making them; sentence ends are the input engine's.
//
// Calls arrive on any thread, also at once on one object: the sub-engines
// and the default preferences are made once (under locks that are held
// while the sub-engines are asked), the held objects are copied under a
// lock and used outside it. Holds one server lock.
#pragma once

#include <mutex>
#include <string>

#include "common/server/server_lock.h"
#include "composite/background_translation.h"
#include "interfaces/composite_engine.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace pellam::composite {

class TranslationEngine final
    : public ComObject<TranslationEngine, DispatchImpl<ITranslationEngine3>,
                       DispatchImpl<ICompositeTranslationEngine>, DispatchImpl<IAlternateWord3>,
                       DispatchImpl<IFinePOSInfo>, DispatchImpl<ISentenceEndFinder3>,
                       DispatchImpl<IHalvornFileAnalyzer>,
                       DispatchImpl<ITranslationContextProducer>, DispatchImpl<IFeaturesSupported>,
                       SupportErrorInfoFor<ITranslationEngine3>> {
 public:
  TranslationEngine(std::u16string source, std::u16string target);
  ~TranslationEngine() override;

  // ITranslationEngine3
  HRESULT get_TranslationEngineSpecification(IDispatch** description) override;
  HRESULT ShallowClone(IDispatch** copied) override;
  // The held preferences, the default ones made first when none are held
  // (failing as GetDefaultPreferences fails).
  HRESULT get_Preferences(IDispatch** preferences) override;
  // Holds the object in any case; with both sub-engines made, a failure to
  // hand them its parts is returned (E_NOINTERFACE for an object that is not
  // composite preferences or an engine without the engine interface).
  HRESULT put_Preferences(IDispatch* preferences) override;
  // Null while none is held.
  HRESULT get_ErrorInterface(IDispatch** error_interface) override;
  HRESULT put_ErrorInterface(IDispatch* error_interface) override;
  // E_FAIL when no pivot joins the pair.
  HRESULT GetDefaultPreferences(IDispatch** preferences) override;
  // The translation, or the failure that ended the run (a sub-engine that
  // failed or whose process died: no part of a translation is passed off as
  // the whole).
  HRESULT Translate(BSTR source_text, BSTR* translated_text) override;
  HRESULT TranslateOneSentence(BSTR source_text, BSTR* translated_text) override;
  HRESULT StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress,
                           IDispatch* start_context, IDispatch** background) override;

  // ICompositeTranslationEngine
  HRESULT StartTranslationWithIntermediate(IDispatch* source, IDispatch* sink,
                                           IDispatch* intermediate_sink, IDispatch* progress,
                                           IDispatch* start_context,
                                           IDispatch** background) override;
  HRESULT StartTranslationOnlyIntermediate(IDispatch* source, IDispatch* sink, IDispatch* progress,
                                           IDispatch* start_context,
                                           IDispatch** background) override;

  // IAlternateWord3: the target words the pivot's alternatives lead to
  // (AlternateWordsInfoObject::Build), the present word first. E_INVALIDARG
  // for a word outside the sentence, E_NOINTERFACE for a sub-engine without
  // alternate words.
  HRESULT GenerateAlternateWords(BSTR sentence, UINT word_start, UINT word_end, UINT source_pos,
                                 BSTR target_word, UINT target_pos, UINT dict_word_len,
                                 IDispatch** alternates) override;

  // IFinePOSInfo: the input engine's name for the upper 16 bits; E_FAIL
  // before the sub-engines exist.
  HRESULT GetHighLevelPOSName(UINT code, BSTR* name) override;
  // ISentenceEndFinder3: the input engine's answers. A failure is reported
  // to `error_interface`; FindNextEnd then returns E_FAIL, FindNextEndsTimed
  // the failure.
  HRESULT FindNextEnd(IDispatch* source, UINT start_from, IDispatch* error_interface,
                      UINT* sentence_end) override;
  HRESULT FindNextEndsTimed(IDispatch* source, UINT start_from, IDispatch* error_interface,
                            UINT millisec, VARIANT* sentence_ends) override;
  // IHalvornFileAnalyzer: E_NOTIMPL.
  HRESULT AnalyzeFile(BSTR file_name, IDispatch* source, IDispatch** document) override;
  // ITranslationContextProducer: no context.
  HRESULT HasContext(LONG* result) override;
  HRESULT BuildContext(IDispatch* initial_context, IDispatch* source,
                       IDispatch** result_context) override;
  // IFeaturesSupported: "TMAs" and "AddSentencesToTMA" (any case) when the
  // input engine, else the output engine, supports them; 0 for other names,
  // a null name, and before the sub-engines exist.
  HRESULT FeatureSupported(BSTR feature_name, LONG* supported) override;

 private:
  struct SubEngines {
    ComPtr<IDispatch> input;
    ComPtr<IDispatch> output;
  };
  enum class StartKind { kPlain, kWithIntermediate, kOnlyIntermediate };

  ComPtr<IDispatch> Preferences() const;
  ComPtr<IDispatch> ErrorInterface() const;
  SubEngines Engines() const;
  // Makes the sub-engines unless the input engine exists (so a chain whose
  // input engine could not be made is tried again, pivot chosen anew).
  // Raises E_FAIL when no pivot joins the pair.
  SubEngines EnsureSubEngines();
  ComPtr<IDispatch> EnsurePreferences();
  ComPtr<IDispatch> MakeDefaultPreferences();
  // Writes the pair and each leg's side into the legs' preferences; any
  // failure is ignored.
  void PushCompositeSettings() const;
  HRESULT Start(StartKind kind, IDispatch* source, IDispatch* sink, IDispatch* intermediate_sink,
                IDispatch* progress, IDispatch* start_context, IDispatch** background);
  // The started run; raises the start's failure.
  ComPtr<BackgroundTranslation> StartRun(StartKind kind, IDispatch* source, IDispatch* sink,
                                         IDispatch* intermediate_sink, IDispatch* progress,
                                         IDispatch* start_context);
  // The input engine's sentence-end finder, the chain made first.
  ComPtr<ISentenceEndFinder3> SentenceEndFinder();

  const ServerLock server_lock_;
  const std::u16string source_;
  const std::u16string target_;

  std::mutex preferences_making_;  // one EnsurePreferences at a time
  std::mutex engines_making_;      // one EnsureSubEngines at a time
  mutable std::mutex mu_;          // guards the four members below
  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> error_interface_;
  ComPtr<IDispatch> input_engine_;
  ComPtr<IDispatch> output_engine_;
};

}  // namespace pellam::composite
