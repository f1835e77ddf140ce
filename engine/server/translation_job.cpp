#include "engine/server/translation_job.h"

#include <algorithm>
#include <limits>

#include "common/errors/exception_report.h"
#include "common/style/preferences_accessor.h"
#include "engine/server/binding/cached_preferences.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/markup/cxx_sgml_translation_chain_helper.h"
#include "engine/server/simple_piggy_translate_helper_with_progress_and_normal_sink.h"
#include "engine/server/sink_writer.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"

namespace pellam::engine {
namespace {

template <typename Interface>
ComPtr<Interface> Query(IDispatch* object) {
  ComPtr<Interface> wanted;
  if (object) (void)ComPtr<IDispatch>(object).As(&wanted);
  return wanted;
}

// Sink writes unanswered at once: enough to hide the round trip and to
// travel in messages of many writes each (a bus message per write costs more
// than translating a short sentence; at a quarter of this the messages and
// their replies cost the server a tenth of its time on a markup page and the
// client and the bus daemon twice their time), in few enough messages that
// several jobs writing to one client stay far below the calls a peer may
// have running in a process (kMaxCallsPerPeer).
constexpr std::size_t kWritesInFlight = 1024;

int32_t ClampToInt(std::size_t count) {
  return static_cast<int32_t>(std::min<std::size_t>(count, std::numeric_limits<int32_t>::max()));
}

// The strings of a start context; one that cannot give them all counts as
// none, and the translation runs without context.
std::vector<std::u16string> StartContextStrings(IDispatch* context) {
  try {
    return ReadContextStrings(context);
  } catch (...) {
    return {};
  }
}

}  // namespace

std::vector<std::u16string> ReadContextStrings(IDispatch* context) {
  std::vector<std::u16string> strings;
  const auto given = Query<IStringArrayTranslationContext>(context);
  if (!given) return strings;
  UINT count = 0;
  ThrowIfFailed(given->GetStringCount(&count));
  for (UINT i = 0; i < count; ++i) {
    Bstr text;
    ThrowIfFailed(given->GetString(i, text.Receive()));
    strings.emplace_back(text.view());
  }
  return strings;
}

TranslationJob::TranslationJob(IDispatch* preferences, IDispatch* source, IDispatch* sink,
                               IDispatch* progress, IDispatch* error_interface,
                               IDispatch* start_context)
    : preferences_(preferences),
      source_(Query<IDispatch>(source)),
      sink_(Query<IDispatch>(sink)),
      progress_(Query<ISimpleTranslationProgress>(progress)),
      error_interface_(Query<IDispatch>(error_interface)),
      start_context_(Query<IDispatch>(start_context)) {
  if (!preferences_ || !source_ || !sink_) throw HresultException(E_INVALIDARG);
}

std::u16string TranslationJob::MissingMarkupScheme() const {
  return CxXSGMLTranslationChainHelper::MissingScheme(preferences_.Get(), error_interface_.Get());
}

void TranslationJob::Work() noexcept {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  bool client_answers = true;
  try {
    Run();
  } catch (...) {
    // A client that let a call time out is called no more: each call would
    // hold this worker for another time limit.
    client_answers = HresultFromCurrentException() != RPC_E_TIMEOUT;
    if (client_answers) ReportCurrentException(error_interface_.Get());
  }
  if (progress_ && client_answers) (void)progress_->Done(1);
  preferences_ = nullptr;
  source_ = nullptr;
  sink_ = nullptr;
  progress_ = nullptr;
  error_interface_ = nullptr;
  start_context_ = nullptr;
  if (SUCCEEDED(init)) CoUninitialize();
  running_ = false;
}

void TranslationJob::Run() {
  // The client's style is read once per job, and the engine instance of the
  // style stays open for the job instead of for each sentence.
  preferences_ = CachedStyle(preferences_.Get());
  const CxXEngineLock::Hold engine_instance(preferences_.Get());
  // The sink's writes are made by a thread of their own, in order, without
  // waiting for each reply; they are all made and answered before the job
  // ends (and before Done), and a failure among them fails the job.
  SinkWriter writes(sink_.Get(), kWritesInFlight);
  const ChainOptions options = ChainOptions::Read(PreferencesAccessor(preferences_.Get()));
  if (options.html || options.sgml) {
    RunMarkup(writes.Sink());
  } else {
    RunPlain(writes.Sink());
  }
  ThrowIfFailed(writes.Finish());
}

void TranslationJob::RunPlain(IDispatch* sink) {
  SimplePiggyTranslateHelperWithProgressAndNormalSink loop(
      source_.Get(), sink, progress_.Get(), preferences_.Get(), error_interface_.Get());
  while (loop.TranslateNextSentence()) {
    consumed_ = ClampToInt(loop.GetCharactersConsumed());
    if (stop_) break;
  }
  consumed_ = ClampToInt(loop.GetCharactersConsumed());
}

void TranslationJob::RequestStop() noexcept {
  stop_ = true;
  const std::lock_guard<std::mutex> guard(markup_lock_);
  if (markup_ != nullptr) markup_->RequestStop();
}

void TranslationJob::RunMarkup(IDispatch* sink) {
  CxXSGMLTranslationChainHelper helper(source_.Get(), preferences_.Get(), sink, progress_.Get(),
                                       StartContextStrings(start_context_.Get()),
                                       error_interface_.Get());
  // Withdraws the helper before it is destroyed, however the run ends. The
  // job's count of consumed characters belongs to the plain loop: a markup
  // run leaves it at 0 (the client's progress object hears of the run).
  struct Publication {
    TranslationJob& job;
    ~Publication() {
      const std::lock_guard<std::mutex> guard(job.markup_lock_);
      job.markup_ = nullptr;
    }
  };
  {
    const std::lock_guard<std::mutex> guard(markup_lock_);
    markup_ = &helper;
    // A stop that came before the helper was published.
    if (stop_) helper.RequestStop();
  }
  const Publication publication{*this};
  helper.Run();
}

}  // namespace pellam::engine
