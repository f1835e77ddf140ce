/*
 * Runs a two-step translation through a pivot language by creating two direct engines, keeping
 * them and passing calls on to them. Translate and the three start methods all meet in StartRun,
 * which makes the engines and preferences on demand, writes the pair's settings and starts a
 * background run. Alternate words and sentence ends also create what they need first, while the
 * part-of-speech and feature queries only look at engines already held. The locks nest in one
 * order: preferences_making_, then engines_making_, then mu_. Taking them in another order could
 * deadlock.
 */
#include "composite/translation_engine.h"

#include <stdexcept>

#include "common/client/synchronous_translation.h"
#include "common/errors/exception_report.h"
#include "common/style/preferences_accessor.h"
#include "composite/alternate_words_info_object.h"
#include "composite/background_translation.h"
#include "composite/composite_engine_filter_pref_file.h"
#include "composite/direct_engine_table.h"
#include "composite/installed_engines.h"
#include "composite/language_pair.h"
#include "composite/translation_engine_specification.h"
#include "composite/translation_preferences.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/text/char_class.h"

namespace pellam::composite {
namespace {

// A null pointer and an object without the interface end in the same E_NOINTERFACE, so callers get
// either a usable engine or an exception.
ComPtr<ITranslationEngine3> RequireEngine(const ComPtr<IDispatch>& engine) {
  ComPtr<ITranslationEngine3> typed;
  if (!engine || FAILED(engine.As(&typed))) throw HresultException(E_NOINTERFACE);
  return typed;
}

// An engine that cannot be made leaves its place in the chain empty.
ComPtr<IDispatch> TryCreateEngine(std::u16string_view source, std::u16string_view target) {
  try {
    return CreateEngineForLanguagePair(source, target);
  } catch (const HresultException&) {
    // Only an HresultException becomes an empty place; any other exception, such as a failed
    // allocation, still reaches the caller.
    return nullptr;
  }
}

// Hands the two parts of composite preferences to the sub-engines.
void ForwardPreferences(const ComPtr<IDispatch>& preferences, const ComPtr<IDispatch>& input,
                        const ComPtr<IDispatch>& output) {
  ComPtr<ICompositeTranslationPreferences> composite;
  if (FAILED(preferences.As(&composite))) throw HresultException(E_NOINTERFACE);
  // Both engines are checked before either is given its part, so a missing output engine is
  // noticed while the input engine's preferences are still unchanged.
  const ComPtr<ITranslationEngine3> input_engine = RequireEngine(input);
  const ComPtr<ITranslationEngine3> output_engine = RequireEngine(output);
  ComPtr<IDispatch> part;
  ThrowIfFailed(composite->get_InputEnginePrefsObject(part.GetAddressOf()));
  ThrowIfFailed(input_engine->put_Preferences(part.Get()));
  ThrowIfFailed(composite->get_OutputEnginePrefsObject(part.ReleaseAndGetAddressOf()));
  ThrowIfFailed(output_engine->put_Preferences(part.Get()));
}

// The result of As is deliberately not looked at: a null object and an unsupported interface both
// give a null pointer, which is what callers test.
template <ComInterface I>
ComPtr<I> Query(const ComPtr<IDispatch>& object) {
  ComPtr<I> typed;
  if (object) object.As(&typed);
  return typed;
}

bool AsksForFeature(std::u16string_view name) {
  return EqualsIgnoreCase(name, u"TMAs") || EqualsIgnoreCase(name, u"AddSentencesToTMA");
}

// A null engine, one without IFeaturesSupported and one whose query fails all count as not
// supporting the feature, so callers need no separate error path.
bool EngineSupports(const ComPtr<IDispatch>& engine, BSTR name) {
  const auto features = Query<IFeaturesSupported>(engine);
  LONG supported = 0;
  return features && SUCCEEDED(features->FeatureSupported(name, &supported)) && supported != 0;
}

// Sentence ends without a finder on the input engine are a failure of no
// HRESULT of its own.
struct NoSentenceEndFinder : std::runtime_error {
  NoSentenceEndFinder() : std::runtime_error("the input engine finds no sentence ends") {}
};

}  // namespace

TranslationEngine::TranslationEngine(std::u16string source, std::u16string target)
    : source_(std::move(source)), target_(std::move(target)) {}

// The body releases the engines before the error interface and the preferences. server_lock_ is
// the first member declared and is therefore destroyed last, which keeps the server locked while
// these releases run.
TranslationEngine::~TranslationEngine() {
  input_engine_.reset();
  output_engine_.reset();
  error_interface_.reset();
  preferences_.reset();
}

// Returns a counted copy, so the object stays alive for the caller even if put_Preferences
// replaces it right after the lock is dropped.
ComPtr<IDispatch> TranslationEngine::Preferences() const {
  std::lock_guard lock(mu_);
  return preferences_;
}

ComPtr<IDispatch> TranslationEngine::ErrorInterface() const {
  std::lock_guard lock(mu_);
  return error_interface_;
}

// Reads both pointers under one lock, so a caller sees them either both before or both after
// EnsureSubEngines has stored a new pair.
TranslationEngine::SubEngines TranslationEngine::Engines() const {
  std::lock_guard lock(mu_);
  return {input_engine_, output_engine_};
}

TranslationEngine::SubEngines TranslationEngine::EnsureSubEngines() {
  std::lock_guard making(engines_making_);
  // Checked under engines_making_, so a second thread that waited here finds the first thread's
  // engines and makes none. Only the input engine counts: a chain with an input but no output
  // engine is returned as it is.
  if (SubEngines held = Engines(); held.input) return held;
  const std::vector<std::u16string> pivots =
      FindPivotLanguages(source_, target_, InstalledEngines::Cached().DirectPairs());
  // Thrown before ChoosePivot is asked, so that call always has at least one candidate.
  if (pivots.empty()) throw HresultException(E_FAIL);
  const std::u16string pivot =
      CompositeEngineFilterPrefFile().ChoosePivot(source_, target_, pivots);
  // For a source A, pivot P and target B this makes A to P, then P to B; braces fix that order.
  // Either member may be null afterwards.
  SubEngines made{TryCreateEngine(source_, pivot), TryCreateEngine(pivot, target_)};
  ComPtr<IDispatch> preferences;
  {
    // Storing the engines and reading the preferences in one locked step pairs with
    // put_Preferences, which swaps preferences and reads engines in one step too. Whichever comes
    // second sees the other's work, so preferences set during creation are not missed.
    std::lock_guard lock(mu_);
    input_engine_ = made.input;
    output_engine_ = made.output;
    preferences = preferences_;
  }
  // Done after mu_ is released because it calls into the sub-engines; engines_making_ is still
  // held, so other callers wait until the parts have been handed over.
  if (preferences) ForwardPreferences(preferences, made.input, made.output);
  return made;
}

// Holds preferences_making_ while the default is built. put_Preferences takes only mu_, so it can
// be called from here without locking the same mutex twice.
ComPtr<IDispatch> TranslationEngine::EnsurePreferences() {
  std::lock_guard making(preferences_making_);
  if (ComPtr<IDispatch> held = Preferences()) return held;
  ComPtr<IDispatch> made = MakeDefaultPreferences();
  ThrowIfFailed(put_Preferences(made.Get()));
  return made;
}

// Builds a new object on each call and stores nothing; EnsurePreferences is what installs one. The
// engines come first because the defaults are built from them.
ComPtr<IDispatch> TranslationEngine::MakeDefaultPreferences() {
  const SubEngines engines = EnsureSubEngines();
  auto made = TranslationPreferences::ForEngines(MakePairName(source_, target_),
                                                 engines.input.Get(), engines.output.Get());
  return ComPtr<IDispatch>(
      static_cast<IDispatch*>(static_cast<ITranslationPreferences2*>(made.Get())));
}

HRESULT TranslationEngine::get_TranslationEngineSpecification(IDispatch** description) {
  if (!description) return E_POINTER;
  *description = nullptr;
  return GuardComCall({}, [&] {
    // The class inherits IDispatch through several interfaces, so the cast goes by way of
    // ITranslationEngine3 to name one of them; a direct cast would be ambiguous.
    auto made = MakeComObject<TranslationEngineSpecification>(
        source_, target_, static_cast<IDispatch*>(static_cast<ITranslationEngine3*>(this)));
    *description = made.Detach();
    return S_OK;
  });
}

HRESULT TranslationEngine::ShallowClone(IDispatch**) {
  return E_NOTIMPL;
}

HRESULT TranslationEngine::get_Preferences(IDispatch** preferences) {
  if (!preferences) return E_POINTER;
  *preferences = nullptr;
  return GuardComCall({}, [&] {
    *preferences = EnsurePreferences().Detach();
    return S_OK;
  });
}

// After the swap `held` owns the previous preferences and releases them on return, outside mu_.
// Their release can run foreign code, which could otherwise call back into this object and block
// on the mutex.
HRESULT TranslationEngine::put_Preferences(IDispatch* preferences) {
  ComPtr<IDispatch> held(preferences);
  SubEngines engines;
  {
    std::lock_guard lock(mu_);
    preferences_.Swap(held);
    engines = {input_engine_, output_engine_};
  }
  // Clearing the preferences, or setting them with an incomplete chain, succeeds without
  // forwarding.
  if (!preferences || !engines.input || !engines.output) return S_OK;
  return GuardComCall({}, [&] {
    ForwardPreferences(ComPtr<IDispatch>(preferences), engines.input, engines.output);
    return S_OK;
  });
}

HRESULT TranslationEngine::get_ErrorInterface(IDispatch** error_interface) {
  if (!error_interface) return E_POINTER;
  return ErrorInterface().CopyTo(error_interface);
}

HRESULT TranslationEngine::put_ErrorInterface(IDispatch* error_interface) {
  // Declared before the lock on purpose: locals are destroyed in reverse, so the mutex is freed
  // first and the old object is released after it.
  ComPtr<IDispatch> replaced(error_interface);
  std::lock_guard lock(mu_);
  error_interface_.Swap(replaced);
  return S_OK;
}

// A null out pointer gives E_INVALIDARG here, unlike the E_POINTER of the other getters. The
// object handed out is not held by the engine, so changing it has no effect until it is passed to
// put_Preferences.
HRESULT TranslationEngine::GetDefaultPreferences(IDispatch** preferences) {
  if (!preferences) return E_INVALIDARG;
  *preferences = nullptr;
  return GuardComCall({}, [&] {
    *preferences = MakeDefaultPreferences().Detach();
    return S_OK;
  });
}

HRESULT TranslationEngine::Translate(BSTR source_text, BSTR* translated_text) {
  if (!translated_text) return E_POINTER;
  *translated_text = nullptr;
  return GuardComCall(E_INVALIDARG, [&] {
    // Kept outside the callback so the run can still be asked for its outcome after
    // TranslateSynchronously has returned the text.
    ComPtr<BackgroundTranslation> run;
    const std::u16string text = TranslateSynchronously(
        BstrView(source_text),
        [&](ITranslationSource* source, ITranslationSink* sink,
            ISimpleTranslationProgress* progress) -> ComPtr<IDispatch> {
          run = StartRun(StartKind::kPlain, source, sink, nullptr, progress, nullptr);
          return static_cast<IBackgroundTranslation2*>(run.Get());
        });
    // Must come before the answer is built: if the run failed, this throws and the text collected
    // so far is dropped.
    ThrowIfFailed(run->WaitForOutcome());
    return AnswerBstr(text, translated_text);
  });
}

HRESULT TranslationEngine::TranslateOneSentence(BSTR source_text, BSTR* translated_text) {
  return Translate(source_text, translated_text);
}

HRESULT TranslationEngine::StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress,
                                            IDispatch* start_context, IDispatch** background) {
  return Start(StartKind::kPlain, source, sink, nullptr, progress, start_context, background);
}

HRESULT TranslationEngine::StartTranslationWithIntermediate(IDispatch* source, IDispatch* sink,
                                                            IDispatch* intermediate_sink,
                                                            IDispatch* progress,
                                                            IDispatch* start_context,
                                                            IDispatch** background) {
  return Start(StartKind::kWithIntermediate, source, sink, intermediate_sink, progress,
               start_context, background);
}

HRESULT TranslationEngine::StartTranslationOnlyIntermediate(IDispatch* source, IDispatch* sink,
                                                            IDispatch* progress,
                                                            IDispatch* start_context,
                                                            IDispatch** background) {
  return Start(StartKind::kOnlyIntermediate, source, sink, nullptr, progress, start_context,
               background);
}

// Shared body of the three start methods. The out pointer is cleared before any work, so a failed
// start leaves null there; on success Detach passes the run's reference to the caller.
HRESULT TranslationEngine::Start(StartKind kind, IDispatch* source, IDispatch* sink,
                                 IDispatch* intermediate_sink, IDispatch* progress,
                                 IDispatch* start_context, IDispatch** background) {
  if (!background) return E_POINTER;
  *background = nullptr;
  return GuardComCall({}, [&] {
    *background = static_cast<IDispatch*>(
        StartRun(kind, source, sink, intermediate_sink, progress, start_context).Detach());
    return S_OK;
  });
}

ComPtr<BackgroundTranslation> TranslationEngine::StartRun(StartKind kind, IDispatch* source,
                                                          IDispatch* sink,
                                                          IDispatch* intermediate_sink,
                                                          IDispatch* progress,
                                                          IDispatch* start_context) {
  const SubEngines engines = EnsureSubEngines();
  auto made = MakeComObject<BackgroundTranslation>(engines.input, engines.output);
  // A fresh engine translates with the default style rather than not at all.
  const ComPtr<IDispatch> preferences = EnsurePreferences();
  // Has to follow EnsurePreferences, since it reads the held preferences, and precede the start,
  // so the run begins with the settings already written.
  PushCompositeSettings();
  const ComPtr<IDispatch> error_interface = ErrorInterface();
  // Only kWithIntermediate uses intermediate_sink; the callers of the other two kinds pass null
  // for it.
  switch (kind) {
    case StartKind::kPlain:
      ThrowIfFailed(made->Start(preferences.Get(), source, sink, progress, error_interface.Get(),
                                start_context));
      break;
    case StartKind::kWithIntermediate:
      ThrowIfFailed(made->StartWithIntermediate(preferences.Get(), source, sink, intermediate_sink,
                                                progress, error_interface.Get(), start_context));
      break;
    case StartKind::kOnlyIntermediate:
      ThrowIfFailed(made->StartOnlyIntermediate(preferences.Get(), source, sink, progress,
                                                error_interface.Get(), start_context));
      break;
  }
  return made;
}

void TranslationEngine::PushCompositeSettings() const {
  try {
    const auto composite = Query<ICompositeTranslationPreferences>(Preferences());
    // Preferences that are not composite, or none at all, have no legs to write to.
    if (!composite) return;
    Bstr pair;
    ThrowIfFailed(composite->get_CompositeLanguagePair(pair.Receive()));
    const std::u16string_view name = pair.view();
    // "English to German" has the separator at 7, so the source is the first 7 characters and the
    // target starts at 7 + 4 = 11. Without a separator the whole name becomes the source and the
    // target is empty.
    const std::size_t to = name.find(u" to ");
    const std::u16string source(name.substr(0, to));
    const std::u16string target(to == std::u16string_view::npos ? u"" : name.substr(to + 4));
    // Both legs receive the same two languages, those of the whole pair and not of the leg. Only
    // the prefix flags differ: input "1" and output "0" for the input leg, the reverse for the
    // output leg.
    auto push = [&](IDispatch* leg, bool input_side) {
      PreferencesAccessor accessor(leg);
      accessor.SetPreference(u"CompositeInputEnginePrefixes", input_side ? u"1" : u"0");
      accessor.SetPreference(u"CompositeOutputEnginePrefixes", input_side ? u"0" : u"1");
      accessor.SetPreference(u"CompositeInputLanguage", source);
      accessor.SetPreference(u"CompositeOutputLanguage", target);
    };
    ComPtr<IDispatch> leg;
    ThrowIfFailed(composite->get_InputEnginePrefsObject(leg.GetAddressOf()));
    push(leg.Get(), true);
    ThrowIfFailed(composite->get_OutputEnginePrefsObject(leg.ReleaseAndGetAddressOf()));
    push(leg.Get(), false);
  } catch (...) {
    // The translation starts without them.
  }
}

HRESULT TranslationEngine::GenerateAlternateWords(BSTR sentence, UINT word_start, UINT word_end,
                                                  UINT source_pos, BSTR target_word,
                                                  UINT target_pos, UINT dict_word_len,
                                                  IDispatch** alternates) {
  if (!alternates) return E_POINTER;
  *alternates = nullptr;
  return GuardComCall({}, [&] {
    // Called for its effect: on first use it makes the engines and the default preferences, and
    // gives a complete chain its parts before the engines are asked for words.
    EnsurePreferences();
    const SubEngines engines = EnsureSubEngines();
    const AlternateWordRequest request{BstrView(sentence),    word_start, word_end,     source_pos,
                                       BstrView(target_word), target_pos, dict_word_len};
    auto made = MakeComObject<AlternateWordsInfoObject>(
        AlternateWordsInfoObject::Build(engines.input.Get(), engines.output.Get(), request));
    *alternates = made.Detach();
    return S_OK;
  });
}

HRESULT TranslationEngine::GetHighLevelPOSName(UINT code, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  // Uses Engines() and not EnsureSubEngines(), so asking for a name never starts an engine.
  const auto fine = Query<IFinePOSInfo>(Engines().input);
  if (!fine) return E_FAIL;
  // The shift drops the lower half of the code: 0x00030005 asks the input engine for 3.
  return fine->GetHighLevelPOSName(code >> 16, name);
}

// Throws when the input engine is missing or has no finder, so both callers can use the result
// unchecked inside their try blocks.
ComPtr<ISentenceEndFinder3> TranslationEngine::SentenceEndFinder() {
  EnsurePreferences();
  const auto finder = Query<ISentenceEndFinder3>(EnsureSubEngines().input);
  if (!finder) throw NoSentenceEndFinder();
  return finder;
}

HRESULT TranslationEngine::FindNextEnd(IDispatch* source, UINT start_from,
                                       IDispatch* error_interface, UINT* sentence_end) {
  if (!source) return E_INVALIDARG;
  if (!sentence_end) return E_POINTER;
  try {
    ThrowIfFailed(
        SentenceEndFinder()->FindNextEnd(source, start_from, error_interface, sentence_end));
    return S_OK;
  } catch (...) {
    // Must stay inside the handler, because it works on the exception being handled. The report
    // goes to the caller's own error interface, not to the one held by this object.
    ReportCurrentException(error_interface);
    return E_FAIL;
  }
}

HRESULT TranslationEngine::FindNextEndsTimed(IDispatch* source, UINT start_from,
                                             IDispatch* error_interface, UINT millisec,
                                             VARIANT* sentence_ends) {
  if (!source) return E_INVALIDARG;
  if (!sentence_ends) return E_POINTER;
  try {
    ThrowIfFailed(SentenceEndFinder()->FindNextEndsTimed(source, start_from, error_interface,
                                                         millisec, sentence_ends));
    return S_OK;
  } catch (...) {
    ReportCurrentException(error_interface);
    // The code is derived from the exception still in flight, so this too has to run inside the
    // handler.
    return HresultFromCurrentException();
  }
}

HRESULT TranslationEngine::AnalyzeFile(BSTR, IDispatch*, IDispatch** document) {
  if (document) *document = nullptr;
  return E_NOTIMPL;
}

HRESULT TranslationEngine::HasContext(LONG* result) {
  if (!result) return E_POINTER;
  *result = 0;
  return S_OK;
}

// Every call is refused whatever its arguments, in keeping with HasContext answering 0; the out
// pointer may be null and is otherwise cleared.
HRESULT TranslationEngine::BuildContext(IDispatch*, IDispatch*, IDispatch** result_context) {
  if (result_context) *result_context = nullptr;
  return E_INVALIDARG;
}

HRESULT TranslationEngine::FeatureSupported(BSTR feature_name, LONG* supported) {
  if (!supported) return E_POINTER;
  *supported = 0;
  // An unknown feature is an ordinary "no": the call returns S_OK with 0. The null test comes
  // first, so BstrView is given only a real name.
  if (!feature_name || !AsksForFeature(BstrView(feature_name))) return S_OK;
  const SubEngines engines = Engines();
  // Without an input engine the answer stays 0 and the output engine is not asked, even if it
  // exists.
  if (!engines.input) return S_OK;
  *supported =
      EngineSupports(engines.input, feature_name) || EngineSupports(engines.output, feature_name)
          ? 1
          : 0;
  return S_OK;
}

}  // namespace pellam::composite
