/*
 * Carries out the engine's COM calls by checking arguments, taking a counted copy of the held
 * style or error object where one is needed, and passing the work to a factory or function in
 * services_. A service that is not set makes Require throw E_NOTIMPL, and GuardComCall or a local
 * catch turns such exceptions into HRESULTs. Synchronous and background translation share
 * StartBackground, which first makes sure that a style is held. The dictionary management calls go
 * to an information object obtained for the call.
 */
#include "engine/server/translation_engine.h"

#include "common/client/synchronous_translation.h"
#include "common/errors/exception_report.h"
#include "common/paths/user_data_paths.h"
#include "common/style/preferences_accessor.h"
#include "engine/chain/source/translation_source_reader.h"
#include "engine/server/markup/translation_context.h"
#include "engine/server/translation_engine_specification.h"
#include "engine/server/translation_error_recorder.h"
#include "engine/server/translation_job.h"
#include "engine/server/translation_preferences.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"
#include "platform/text/char_class.h"

namespace pellam::engine {
namespace {

// Lets a service be checked and called in one expression, as in Require(f)(args). The return type
// is a reference to the caller's function object, so nothing is copied, and an unset one throws
// before the call operator is reached.
template <typename Fn>
decltype(auto) Require(const Fn& fn) {
  if (!fn) throw HresultException(E_NOTIMPL);
  return fn;
}

// The folder part is cut off first so that a dot in a folder name is not taken for the extension.
// For C:\docs.v2\manual.SGM the base is manual.SGM and the extension .SGM, which matches without
// regard to case; for C:\docs.sgm\readme the base has no dot and the answer is false.
bool IsSgmlFile(std::u16string_view file_name) {
  const std::size_t slash = file_name.find_last_of(u"/\\");
  const std::u16string_view base =
      slash == std::u16string_view::npos ? file_name : file_name.substr(slash + 1);
  const std::size_t dot = base.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  const std::u16string_view extension = base.substr(dot);
  return EqualsIgnoreCase(extension, u".sgm") || EqualsIgnoreCase(extension, u".sgml");
}

}  // namespace

// Both interfaces are among the class's bases, so the base QueryInterface would hand them out; the
// profile has to be asked first. A refusal clears the out pointer, as COM requires of a failed
// query.
HRESULT TranslationEngine::QueryInterface(REFIID iid, void** out) {
  if (!profile_.pair.dictionary_interfaces &&
      (iid == IAlternateWord3::kIid || iid == IDictionaryBrowsingFinder::kIid)) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return ComObject::QueryInterface(iid, out);
}

// The profile and the services are kept by reference and must outlive the engine.
TranslationEngine::TranslationEngine(const EngineProfile& profile, const EngineServices& services)
    : profile_(profile), services_(services), dictionaries_(profile, ModuleFolderPathA()) {
  try {
    // A failure here is not final: EnsurePreferences tries again when a translation or a
    // sentence-end search needs a style.
    preferences_ = MakeDefaultPreferences();
  } catch (...) {
    // Without a default style the engine starts with none.
  }
}

ComPtr<IDispatch> TranslationEngine::Preferences() const {
  std::lock_guard lock(mu_);
  return preferences_;
}

ComPtr<IDispatch> TranslationEngine::ErrorInterface() const {
  std::lock_guard lock(mu_);
  return error_interface_;
}

// The default style is built outside the lock, so mu_ is not held while the factory runs. That
// leaves a gap in which another thread may store a style, hence the second check: the style stored
// first wins, and the one made here is released after the lock, being declared before it.
ComPtr<IDispatch> TranslationEngine::EnsurePreferences() {
  if (ComPtr<IDispatch> held = Preferences()) return held;
  ComPtr<IDispatch> made = MakeDefaultPreferences();
  std::lock_guard lock(mu_);
  if (!preferences_) preferences_ = made;
  return preferences_;
}

// Throws rather than returning null, so callers can use the result unchecked. It neither reads nor
// changes the held style and takes no lock.
ComPtr<IDispatch> TranslationEngine::MakeDefaultPreferences() {
  ComPtr<IDispatch> preferences = Require(services_.make_preferences)();
  if (!preferences) throw HresultException(E_OUTOFMEMORY);
  WriteDefaultStyle(profile_, preferences.Get());
  return preferences;
}

HRESULT TranslationEngine::get_TranslationEngineSpecification(IDispatch** description) {
  if (!description) return E_POINTER;
  *description = nullptr;
  return GuardComCall(E_FAIL, [&] {
    // The engine inherits IDispatch through several interfaces, so the cast names the one to go
    // through; a direct conversion of this would be ambiguous. The description keeps that pointer
    // to lead back to the engine.
    auto made = MakeComObject<TranslationEngineSpecification>(
        profile_, static_cast<ITranslationEngine3*>(this));
    *description = static_cast<IDispatch*>(made.Detach());
    return S_OK;
  });
}

HRESULT TranslationEngine::ShallowClone(IDispatch**) {
  return E_NOTIMPL;
}

// Preferences() has released the lock by the time CopyTo runs. Unlike EnsurePreferences, this
// makes no default style when none is held.
HRESULT TranslationEngine::get_Preferences(IDispatch** preferences) {
  if (!preferences) return E_POINTER;
  return Preferences().CopyTo(preferences);
}

HRESULT TranslationEngine::put_Preferences(IDispatch* preferences) {
  // Declared before the lock because locals are destroyed in reverse order. Releasing the old
  // style may run foreign code that calls back into the engine, and mu_ is not recursive. Putting
  // null drops the held style, and the next EnsurePreferences makes a default one.
  ComPtr<IDispatch> replaced(preferences);
  std::lock_guard lock(mu_);
  preferences_.Swap(replaced);
  return S_OK;  // the old style is released after the lock
}

HRESULT TranslationEngine::get_ErrorInterface(IDispatch** error_interface) {
  if (!error_interface) return E_POINTER;
  return ErrorInterface().CopyTo(error_interface);
}

HRESULT TranslationEngine::put_ErrorInterface(IDispatch* error_interface) {
  // Stands before the lock for the same reason as in put_Preferences: the old error object must be
  // released with mu_ free.
  ComPtr<IDispatch> replaced(error_interface);
  std::lock_guard lock(mu_);
  error_interface_.Swap(replaced);
  return S_OK;
}

// Makes a new style object for each call, so a client can edit the result without changing the
// style the engine holds.
HRESULT TranslationEngine::GetDefaultPreferences(IDispatch** preferences) {
  if (!preferences) return E_INVALIDARG;
  return GuardComCall(E_FAIL, [&] {
    *preferences = MakeDefaultPreferences().Detach();
    return S_OK;
  });
}

HRESULT TranslationEngine::Translate(BSTR source_text, BSTR* translated_text) {
  if (!translated_text) return E_POINTER;
  *translated_text = nullptr;
  return GuardComCall(E_INVALIDARG, [&] {
    // The run reports to the client's error object through a recorder, so
    // that a run that reported an error makes the call fail with its text.
    const auto errors = MakeComObject<TranslationErrorRecorder>(ErrorInterface().Get());
    // The lambda gets the source, sink and progress objects that TranslateSynchronously supplies
    // and starts an ordinary background run on them, with no start context and with the recorder
    // in the place of the client's error object.
    const std::u16string text = TranslateSynchronously(
        BstrView(source_text),
        [&](ITranslationSource* source, ITranslationSink* sink,
            ISimpleTranslationProgress* progress) -> ComPtr<IDispatch> {
          return StartBackground(source, sink, progress, nullptr, errors.Get());
        });
    // Asked after the run and before the text is answered, so that a run that logged an error
    // yields no text even if it produced some.
    if (const std::optional<std::u16string> failure = errors->first_error()) {
      return ReportError(E_FAIL, *failure, IID_ITranslationEngine3);
    }
    return AnswerBstr(text, translated_text);
  });
}

// The text is neither split nor checked for being a single sentence; a longer text is translated
// whole.
HRESULT TranslationEngine::TranslateOneSentence(BSTR source_text, BSTR* translated_text) {
  return Translate(source_text, translated_text);
}

// Passes the client's own error object with no recorder between. S_OK therefore means that the run
// was started, and errors logged later do not change this result.
HRESULT TranslationEngine::StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress,
                                            IDispatch* start_context, IDispatch** background) {
  if (!background) return E_POINTER;
  *background = nullptr;
  return GuardComCall(E_FAIL, [&] {
    *background =
        StartBackground(source, sink, progress, start_context, ErrorInterface().Get()).Detach();
    return S_OK;
  });
}

ComPtr<IDispatch> TranslationEngine::StartBackground(IDispatch* source, IDispatch* sink,
                                                     IDispatch* progress, IDispatch* start_context,
                                                     IDispatch* error_interface) {
  ComPtr<IDispatch> preferences = EnsurePreferences();
  ComPtr<IBackgroundTranslation2> made = Require(services_.make_background_translation)();
  if (!made) throw HresultException(E_OUTOFMEMORY);
  // Start takes the error object before the start context, the reverse of this method's own
  // parameters. Both are IDispatch pointers, so the compiler would not notice a swap.
  ThrowIfFailed(
      made->Start(preferences.Get(), source, sink, progress, error_interface, start_context));
  return ComPtr<IDispatch>(made.Get());
}

HRESULT TranslationEngine::GenerateAlternateWords(BSTR sentence, UINT word_start, UINT word_end,
                                                  UINT source_pos, BSTR target_word,
                                                  UINT target_pos, UINT dict_word_len,
                                                  IDispatch** alternates) {
  if (!alternates) return E_POINTER;
  *alternates = nullptr;
  const std::u16string_view text = BstrView(sentence);
  // An end beyond the sentence is cut to its length, while a start at or past the cut is refused.
  // With 10 characters, the range 4 to 50 becomes 4 to 10, and a start of 10 fails. An empty or
  // null sentence gives a cut of 0, so every start fails.
  const UINT cut = std::min<UINT>(word_end, static_cast<UINT>(text.size()));
  if (word_start >= cut) return E_INVALIDARG;
  return GuardComCall(E_FAIL, [&] {
    ComPtr<IDispatch> preferences = Preferences();
    // The request holds views into the caller's strings and a raw pointer to the style, so it is
    // valid just for the duration of this call.
    const AlternateWordRequest request{
        preferences.Get(),     text,       word_start,   cut, source_pos,
        BstrView(target_word), target_pos, dict_word_len};
    *alternates = Require(services_.make_alternate_words)(request).Detach();
    return S_OK;
  });
}

HRESULT TranslationEngine::GetHighLevelPOSName(UINT code, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  return GuardComCall(E_FAIL, [&] {
    std::u16string text = Require(services_.pos_code_to_name)(code);
    // A code the service names Unknown is answered as an empty name with success, not as an error.
    if (text == u"Unknown") text.clear();
    return AnswerBstr(text, name);
  });
}

// Lets exceptions through; both callers turn them into HRESULTs themselves.
std::vector<UINT> TranslationEngine::FindEnds(IDispatch* source, UINT start_from,
                                              IDispatch* error_interface, UINT millisec) {
  ComPtr<IDispatch> preferences = EnsurePreferences();
  return Require(services_.find_sentence_ends)(
      SentenceEndRequest{preferences.Get(), source, start_from, error_interface, millisec});
}

// Passes 0 as the time value and keeps the first of the ends found. When none is found the call
// still succeeds and leaves *sentence_end as the caller set it.
HRESULT TranslationEngine::FindNextEnd(IDispatch* source, UINT start_from,
                                       IDispatch* error_interface, UINT* sentence_end) {
  if (!source) return E_INVALIDARG;
  if (!sentence_end) return E_POINTER;
  try {
    const std::vector<UINT> ends = FindEnds(source, start_from, error_interface, 0);
    if (!ends.empty()) *sentence_end = ends.front();
    return S_OK;
  } catch (const HresultException& e) {
    // E_NOTIMPL is kept so that a client can tell an engine without this service from a search
    // that failed; other codes become E_FAIL.
    return e.hr() == E_NOTIMPL ? E_NOTIMPL : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT TranslationEngine::FindNextEndsTimed(IDispatch* source, UINT start_from,
                                             IDispatch* error_interface, UINT millisec,
                                             VARIANT* sentence_ends) {
  if (!source) return E_INVALIDARG;
  if (!sentence_ends) return E_POINTER;
  try {
    const std::vector<UINT> ends = FindEnds(source, start_from, error_interface, millisec);
    SafeArray array = SafeArray::Vector(VT_UI4, static_cast<ULONG>(ends.size()));
    if (!array) throw std::bad_alloc();
    {
      // The inner block ends the data lock before the array is detached, so the client receives an
      // array that is no longer locked.
      SafeArrayDataLock data(array.Get());
      ThrowIfFailed(data.hr());
      std::copy(ends.begin(), ends.end(), data.Elements<ULONG>().begin());
    }
    // Comes after the steps that can throw, so a failed call leaves the caller's variant as it
    // was. VariantClear frees the old content, which means the caller must pass an initialized
    // variant.
    VariantClear(sentence_ends);
    sentence_ends->vt = VT_ARRAY | VT_UI4;
    sentence_ends->parray = array.Detach();
    return S_OK;
  } catch (const HresultException& e) {
    return e.hr() == E_NOTIMPL ? E_NOTIMPL : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

// The decision rests on the file name alone; the source is not read for it. Another file type is
// not an error: the call returns S_OK without writing *document.
HRESULT TranslationEngine::AnalyzeFile(BSTR file_name, IDispatch* source, IDispatch** document) {
  if (!document) return E_POINTER;
  if (!IsSgmlFile(BstrView(file_name))) return S_OK;
  return GuardComCall(E_FAIL, [&] {
    *document = Require(services_.make_sgml_document)(source).Detach();
    return S_OK;
  });
}

HRESULT TranslationEngine::GetDictionaryBrowsingInterface(IDispatch* preferences,
                                                          IDispatch** result) {
  if (!preferences || !result) return E_INVALIDARG;
  *result = nullptr;
  return GuardComCall(E_FAIL, [&] {
    *result = Require(services_.make_dictionary_browsing)(preferences).Detach();
    return S_OK;
  });
}

// Either flag is enough. BuildContext makes the same test before it gathers markup strings, so the
// two conditions must change together.
HRESULT TranslationEngine::HasContext(LONG* result) {
  if (!result) return E_POINTER;
  const PreferencesAccessor accessor(Preferences().Get());
  *result = accessor.GetBoolPreference("HTML") || accessor.GetBoolPreference("SGML") ? 1 : 0;
  return S_OK;
}

HRESULT TranslationEngine::BuildContext(IDispatch* initial_context, IDispatch* source,
                                        IDispatch** result_context) {
  if (!result_context) return E_INVALIDARG;
  *result_context = nullptr;
  // Taken before the try block so that the catch handler can still report to it.
  ComPtr<IDispatch> error_interface = ErrorInterface();
  try {
    ComPtr<IDispatch> preferences = Preferences();
    const PreferencesAccessor accessor(preferences.Get());
    // A context is built over a source whatever the style: without one the
    // call fails, also where a plain style would read nothing from it.
    (void)chain::TranslationSourceReader(source, chain::PartOfSpeechArrays::kIgnored);
    // Read in any style, so a bad initial context fails the call even when its strings go unused.
    // In a style with neither flag set the new context is empty, and the initial strings are not
    // carried over.
    const std::vector<std::u16string> initial = ReadContextStrings(initial_context);
    std::vector<std::u16string> strings;
    if (accessor.GetBoolPreference("HTML") || accessor.GetBoolPreference("SGML")) {
      strings = Require(services_.build_markup_context)(preferences.Get(), source,
                                                        error_interface.Get(), initial);
    }
    auto context = MakeComObject<TranslationContext>(std::move(strings));
    *result_context = static_cast<IStringArrayTranslationContext*>(context.Detach());
    return S_OK;
  } catch (...) {
    // Must run inside the handler, while the exception is still current. The client sees E_FAIL
    // for each failure, an unset markup service included; the detail goes to the error object.
    ReportCurrentException(error_interface.Get());
    return E_FAIL;
  }
}

// An unknown or empty name is not an error: it answers 0 with S_OK unless the profile lists it.
HRESULT TranslationEngine::FeatureSupported(BSTR feature_name, LONG* supported) {
  if (!supported) return E_POINTER;
  const std::u16string_view name = BstrView(feature_name);
  *supported = 0;
  for (std::u16string_view feature : profile_.features) {
    if (EqualsIgnoreCase(name, feature)) *supported = 1;
  }
  return S_OK;
}

HRESULT TranslationEngine::GetAvailableDictionaries(LONG kind, VARIANT* names, INT* error_code) {
  // The one dictionary call that works without user-data services: it then answers from the
  // engine's own dictionaries_ where its siblings return E_NOTIMPL.
  if (!services_.make_dictionary_information) {
    return dictionaries_.GetAvailableDictionaries(kind, names, error_code);
  }
  return ForwardDictionaryInformation([&](IHNDictionaryInformation* info) {
    return info->GetAvailableDictionaries(kind, names, error_code);
  });
}

// As in the forwarders below, the information object is asked of the factory for this call and
// released after it. The arguments pass through unchecked, and the HRESULT comes back unchanged.
HRESULT TranslationEngine::GetErrorMessage(INT code, BSTR language, BSTR* message) {
  return ForwardDictionaryInformation([&](IHNDictionaryInformation* info) {
    return info->GetErrorMessage(code, language, message);
  });
}
HRESULT TranslationEngine::CreateDictionary(LONG kind, BSTR name, INT* error_code) {
  return ForwardDictionaryInformation([&](IHNDictionaryInformation* info) {
    return info->CreateDictionary(kind, name, error_code);
  });
}
HRESULT TranslationEngine::DeleteDictionary(LONG kind, BSTR name, INT* error_code) {
  return ForwardDictionaryInformation([&](IHNDictionaryInformation* info) {
    return info->DeleteDictionary(kind, name, error_code);
  });
}
// The new name comes before the old one. Both are BSTRs, so swapped arguments would compile.
HRESULT TranslationEngine::RenameDictionary(LONG kind, BSTR new_name, BSTR old_name,
                                            INT* error_code) {
  return ForwardDictionaryInformation([&](IHNDictionaryInformation* info) {
    return info->RenameDictionary(kind, new_name, old_name, error_code);
  });
}
HRESULT TranslationEngine::GetDictionaryFilePath(LONG kind, BSTR name, BSTR* path) {
  return ForwardDictionaryInformation([&](IHNDictionaryInformation* info) {
    return info->GetDictionaryFilePath(kind, name, path);
  });
}
HRESULT TranslationEngine::GetDictionaryMangledName(LONG kind, BSTR name, BSTR* mangled) {
  return ForwardDictionaryInformation([&](IHNDictionaryInformation* info) {
    return info->GetDictionaryMangledName(kind, name, mangled);
  });
}
HRESULT TranslationEngine::LimitNewFileName(LONG kind, INT* limit) {
  return ForwardDictionaryInformation(
      [&](IHNDictionaryInformation* info) { return info->LimitNewFileName(kind, limit); });
}
HRESULT TranslationEngine::IsValidNewFileName(LONG kind, BSTR pretty_name, INT* error_code) {
  return ForwardDictionaryInformation([&](IHNDictionaryInformation* info) {
    return info->IsValidNewFileName(kind, pretty_name, error_code);
  });
}

}  // namespace pellam::engine
