/*
 * Runs two engines in a chain on a worker thread that the constructor starts. ThreadMain checks
 * the request, reads the markup settings and calls ChainEngines, which starts the input engine,
 * then the output engine, and blocks until the gate reports the end. The splitter sink links the
 * two: the input engine writes to it and the output engine reads from it. Terminate may come from
 * another thread at any moment, so it sets stop_ before it looks at the runs, and the worker
 * stores a run before it tests stop_.
 */
#include "composite/composite_translation_job.h"

#include <system_error>

#include "common/errors/exception_report.h"
#include "common/style/preferences_accessor.h"
#include "composite/dict_source_fixup_translation_sink.h"
#include "composite/splitter_translation_source.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/com_transport.h"

namespace pellam::composite {
namespace {

// A null engine and one without ITranslationEngine3 fail alike, with E_NOINTERFACE.
ComPtr<ITranslationEngine3> RequireEngine(IDispatch* engine) {
  ComPtr<ITranslationEngine3> typed;
  if (!engine || FAILED(ComPtr<IDispatch>(engine).As(&typed))) {
    throw HresultException(E_NOINTERFACE);
  }
  return typed;
}

struct EngineLanguages {
  std::u16string source;
  std::u16string target;
};

EngineLanguages LanguagesOf(IDispatch* engine) {
  ComPtr<IDispatch> description;
  ThrowIfFailed(
      RequireEngine(engine)->get_TranslationEngineSpecification(description.GetAddressOf()));
  ComPtr<ITranslationEngineSpecification> specification;
  ThrowIfFailed(description.As(&specification));
  Bstr source, target;
  ThrowIfFailed(specification->get_SourceLanguage(source.Receive()));
  ThrowIfFailed(specification->get_TargetLanguage(target.Receive()));
  return {std::u16string(source.view()), std::u16string(target.view())};
}

// The splitter and fix-up objects have rules of their own for a Japanese to
// English engine chained to an English to Spanish one.
bool IsJapaneseEnglishSpanish(IDispatch* input_engine, IDispatch* output_engine) {
  const EngineLanguages input = LanguagesOf(input_engine);
  if (input.source != u"Japanese" || input.target != u"English") return false;
  const EngineLanguages output = LanguagesOf(output_engine);
  return output.source == u"English" && output.target == u"Spanish";
}

IDispatch* AsDispatch(ISimpleTranslationProgress* progress) {
  return static_cast<IDispatch*>(progress);
}

}  // namespace

// request_ is declared before gate_, so the gate takes the progress object from the member; the
// parameter has been moved from by then.
CompositeTranslationJob::CompositeTranslationJob(ComPtr<IDispatch> input_engine,
                                                 ComPtr<IDispatch> output_engine,
                                                 CompositeTranslationRequest request)
    : input_engine_(std::move(input_engine)),
      output_engine_(std::move(output_engine)),
      request_(std::move(request)),
      gate_(MakeComObject<SplitterProgress>(request_.progress.Get())) {
  try {
    worker_ = std::thread([this] { ThreadMain(); });
  } catch (const std::system_error&) {
    throw HresultException(E_INVALIDARG);
  }
}

CompositeTranslationJob::~CompositeTranslationJob() {
  Terminate();
  // The worker uses the members until it ends, and destroying a std::thread that is still joinable
  // would end the program.
  if (worker_.joinable()) worker_.join();
}

HRESULT CompositeTranslationJob::Outcome() {
  // The join puts the worker's write to failure_ before the read below; the field has no lock of
  // its own.
  if (worker_.joinable()) worker_.join();
  return failure_;
}

void CompositeTranslationJob::Terminate() {
  stop_ = true;
  ComPtr<IBackgroundTranslation2> input, output;
  {
    // Copies are taken so that the calls into the engines run without mu_, which StartEngine needs
    // to store a run.
    std::lock_guard lock(mu_);
    input = input_run_;
    output = output_run_;
  }
  if (input) input->Terminate();
  if (output) output->Terminate();
}

void CompositeTranslationJob::ThreadMain() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  try {
    // Raised outside the inner try: an incomplete request shows in Outcome and sends Done, but is
    // not reported to the error object.
    if (!request_.preferences || !request_.source || !request_.sink) {
      throw HresultException(E_INVALIDARG);
    }
    ReadMarkupPreferences();
    try {
      ChainEngines();
      // A Terminate that came before a run was kept did not reach that run.
      if (stop_) Terminate();
    } catch (...) {
      ReportCurrentException(request_.error_interface.Get());
      throw;
    }
  } catch (...) {
    failure_ = HresultFromCurrentException();
    EndRuns();
  }
  // After the output engine's own Done this one goes nowhere.
  gate_->SendDone(1);
  // Releases the client's objects while this thread is still in the apartment, so it must stay
  // ahead of CoUninitialize.
  request_ = {};
  running_ = false;
  CoUninitialize();
}

void CompositeTranslationJob::ReadMarkupPreferences() {
  try {
    const PreferencesAccessor preferences(request_.preferences.Get());
    markup_ = preferences.GetPreference(u"HTML") == u"1";
    markup_ = markup_ || preferences.GetPreference(u"SGML") == u"1";
  } catch (...) {
    // A style that cannot be read translates as plain text.
  }
}

void CompositeTranslationJob::ChainEngines() {
  if (stop_) return;
  ComPtr<IPOSSettingTranslationSource> pos_source;
  const bool pos_settings = SUCCEEDED(request_.source.As(&pos_source));
  IDispatch* progress = AsDispatch(gate_.Get());
  // only_intermediate has an effect only with a part-of-speech-setting source; with another source
  // the whole chain runs.
  if (pos_settings && request_.only_intermediate) {
    RequireEngine(output_engine_.Get());
    StartEngine(output_engine_.Get(), request_.source.Get(), request_.sink.Get(), progress,
                output_run_);
    if (!stop_) WaitForOutputEngine();
    return;
  }
  // Both engines are needed: a missing one must not leave the other running.
  RequireEngine(input_engine_.Get());
  RequireEngine(output_engine_.Get());
  const bool jes = IsJapaneseEnglishSpanish(input_engine_.Get(), output_engine_.Get());
  auto splitter_source =
      MakeComObject<SplitterTranslationSource>(request_.source.Get(), pos_settings, jes);
  // A client that takes no word information gets none made: the output
  // engine then reads the pivot text in as large pieces as are ready.
  ComPtr<IFancyTranslationSink> fancy_sink;
  // A plain source with a sink that lacks IFancyTranslationSink gives true. A fancy sink or a
  // part-of-speech-setting source gives false, and the fix-up sink is then put in front of the
  // client's.
  const bool text_only = !pos_settings && FAILED(request_.sink.As(&fancy_sink));
  auto splitter_sink = MakeComObject<SplitterSink>(splitter_source, request_.progress.Get(),
                                                   markup_, jes, text_only);
  {
    std::lock_guard lock(mu_);
    splitter_sink_ = splitter_sink;
  }
  IDispatch* between = static_cast<IDispatch*>(static_cast<ITranslationSink*>(splitter_sink.Get()));
  // The splitter sink is passed twice, as the input engine's sink and as its progress object, so
  // that engine's Done goes there and not to the gate the worker waits on.
  StartEngine(input_engine_.Get(),
              static_cast<IDispatch*>(static_cast<ITranslationSource*>(splitter_source.Get())),
              between, between, input_run_);
  // Stopped between the two starts: the output engine is not started, and ThreadMain terminates
  // the input run and sends Done itself.
  if (stop_) return;
  // Without stored sentences there is nothing to fix up: the output engine
  // writes to the client's own sink.
  ComPtr<IDispatch> output_sink = request_.sink;
  if (!text_only) {
    auto fixup_sink = MakeComObject<DictSourceFixupTranslationSink>(
        request_.sink.Get(), pos_settings ? request_.intermediate_sink.Get() : nullptr,
        splitter_sink, jes);
    output_sink = static_cast<IDispatch*>(static_cast<ITranslationSink*>(fixup_sink.Get()));
  }
  StartEngine(output_engine_.Get(), between, output_sink.Get(), progress, output_run_);
  if (!stop_) WaitForOutputEngine();
}

void CompositeTranslationJob::StartEngine(IDispatch* engine, IDispatch* source, IDispatch* sink,
                                          IDispatch* progress,
                                          ComPtr<IBackgroundTranslation2>& slot) {
  ComPtr<IDispatch> run;
  ThrowIfFailed(
      RequireEngine(engine)->StartTranslation(source, sink, progress, nullptr, run.GetAddressOf()));
  ComPtr<IBackgroundTranslation2> typed;
  // An engine that returns no run, or one without IBackgroundTranslation2, leaves the slot null,
  // and Terminate passes over it.
  if (run) run.As(&typed);
  std::lock_guard lock(mu_);
  slot = typed;
}

void CompositeTranslationJob::WaitForOutputEngine() {
  // Both engines are watched, because an output engine whose input engine has gone could wait for
  // pivot text that does not come.
  IUnknown* const engines[] = {input_engine_.Get(), output_engine_.Get()};
  ThrowIfFailed(WaitForCallbackFrom(engines, gate_->finished(), INFINITE));
}

void CompositeTranslationJob::EndRuns() noexcept {
  ComPtr<SplitterSink> splitter_sink;
  {
    std::lock_guard lock(mu_);
    splitter_sink = splitter_sink_;
  }
  // Abandon comes before Terminate so that an output engine blocked in a read is let go before it
  // is told to stop. The pointer is null when the run failed before the splitter sink was made.
  if (splitter_sink) splitter_sink->Abandon(E_ABORT);
  Terminate();
}

}  // namespace pellam::composite
