#include "batch/documents/job_run.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "batch/documents/batch_texts.h"
#include "batch/documents/engine_access.h"
#include "batch/documents/engine_callbacks.h"
#include "batch/documents/error_logging_alerter.h"
#include "batch/documents/file_exceptions.h"
#include "batch/documents/file_job.h"
#include "batch/documents/output_creation.h"
#include "batch/documents/style_options.h"
#include "batch/documents/text_doc.h"
#include "batch/documents/run_output.h"
#include "batch/documents/vantrel_pref_file.h"
#include "common/paths/user_data_paths.h"
#include "framework/app/app_exceptions.h"
#include "framework/choosers/translation_engine_suite_owner.h"
#include "framework/codes/code_pages.h"
#include "framework/engines/engine_config.h"
#include "framework/styles/style_name_converter.h"
#include "interfaces/engine_pairs.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/transport/com_transport.h"
#include "platform/fs/file_paths.h"
#include "platform/sys/event.h"
#include "platform/sys/handle.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

// The window is refilled when fewer characters than this remain after the
// position, so that a sentence is never cut by the end of what is loaded.
constexpr std::size_t kRefillMargin = 2048;
// A source of at most this size (bytes of a file, characters of a text) is
// loaded whole and goes as one request, as a client sends a file: only a
// larger one needs the sentence-end search, which parses the text's markup
// in the engine a second time.
constexpr long long kWholeRequestSize = 4 * static_cast<long long>(TextDoc::kChunkUnits);
// A last request of at most this many characters into a text output is
// translated by one synchronous call, as a client translates a text: it
// ends well within one step of the wait, after which the stop would be
// looked at, and saves the callbacks of a request (source, progress, sink,
// done) that cost more than translating a paragraph.
constexpr std::size_t kAtOnceUnits = 2048;
// The time budget of one sentence-end search.
constexpr unsigned kSentenceSearchMs = 150;
// One step of the wait for a request, between two looks at stop and quit.
constexpr DWORD kWaitStepMs = 100;

std::u16string FileNameOf(const std::u16string& display_name) {
  const std::size_t slash = display_name.find_last_of(u"/\\");
  return slash == std::u16string::npos ? display_name : display_name.substr(slash + 1);
}

// The pair's user-data folder: the only place a deferred list's
// dictionaries may lie; empty for a pair without one.
std::filesystem::path DictionaryFolderOf(const std::u16string& source,
                                         const std::u16string& target) {
  for (const EnginePair& pair : kEnginePairs) {
    if (ToUtf16(pair.source_language) == source && ToUtf16(pair.target_language) == target &&
        !pair.user_data_folder.empty())
      return GetUserDataFolder(pair.user_data_folder);
  }
  return {};
}

AppDoc::PrepareContext PrepareContextFor(const EngineChoice& engine, SavedStyleValues& style) {
  AppDoc::PrepareContext context;
  context.source_language = engine.source_language;
  context.style = &style;
  context.dictionary_folder = DictionaryFolderOf(engine.source_language, engine.target_language);
  return context;
}

// The engine's process left the bus: its calls and its wait fail so.
bool EngineLeft(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HresultException& e) {
    return e.hr() == RPC_E_DISCONNECTED;
  } catch (...) {
    return false;
  }
}

// Runs `action` when the scope ends, however it ends.
class ScopeExit {
 public:
  explicit ScopeExit(std::function<void()> action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { action_(); }

 private:
  std::function<void()> action_;
};

}  // namespace

JobRun::JobRun(RunWindow& window, framework::TranslationEngineSuiteOwner& engines,
               EngineChoice& choice, std::unique_ptr<Job> job)
    : window_(window), engines_(engines), choice_(choice), job_(std::move(job)) {}

JobRun::~JobRun() = default;

std::filesystem::path JobRun::source_name() const {
  return job_->GetSourceName().value_or(std::filesystem::path());
}

long long JobRun::processed() const {
  return progress_ != nullptr ? progress_->processed() : 0;
}

void JobRun::LogLine(std::u16string line) {
  window_.error_log().AddLine(std::move(line));
}

JobRun::Result JobRun::Translate() {
  const int item = job_->GetItemId();
  window_.MarkItem(item, ItemState::kTranslating);
  const ItemSettings settings = window_.GetItemSettings(item);
  job_->SetOutputFormat(settings.output);
  if (!settings.language_pair.empty()) {
    engines_.SetCurrentLanguagePair(settings.language_pair);
    // The job's own engine: the owner may still hold the engine of a job
    // of another pair (an owner without a window does not follow the pair).
    if (ToUtf8(UpdateEngineChoice(engines_, choice_).language_pair) != settings.language_pair)
      engines_.SetCurrentEngine(framework::FindEngineForLanguagePair(settings.language_pair));
    const std::string style =
        settings.style.empty()
            ? std::string()
            : framework::StyleNameConverter()
                  .GetStyleIdByDisplayName(settings.language_pair, settings.style)
                  .value_or(std::string());
    if (engines_.GetCurrentStyle(settings.language_pair) != style)
      engines_.SetCurrentStyle(settings.language_pair, style);
  }

  const std::u16string tag = LanguageTag(UpdateEngineChoice(engines_, choice_).target_language);
  try {
    RunDocuments documents = CreateOutput(*job_, tag, part_paths_);
    source_ = std::move(documents.source);
    output_ = std::move(documents.output);
    output_path_ = std::move(documents.output_path);
  } catch (const IgnoreFileException& e) {
    const auto* file_job = dynamic_cast<const FileJob*>(job_.get());
    if (file_job == nullptr || !file_job->folder_mode()) {
      LogLine(ReplaceAll(BatchText(BatchTextId::kLogFileIgnored), u"%s", WidePath(e.source)));
      LogLine(BatchText(BatchTextId::kLogFileIgnoredReason));
    }
    window_.MarkItem(item, ItemState::kTranslated);
    return Result::kGoOn;
  } catch (const UnsupportedFileVersion&) {
    window_.MarkItem(item, ItemState::kCanceled);
    throw;
  } catch (...) {
    window_.MarkItem(item, ItemState::kCanceled);
    throw OutputFileCreationError{
        {FileErrorInfo(job_->GetSourceName() ? job_->GetSourceName()->string() : std::string())}};
  }

  Outcome outcome;
  {
    SavedStyleValues saved(engines_.GetCurrentPreferences());
    outcome = TranslateSource(saved);
    try {
      saved.Restore();
    } catch (...) {
      // An engine that left took its preferences along: nothing to restore.
      if (!EngineLeft(std::current_exception())) {
        LogLine(BatchText(BatchTextId::kLogErrorDuringTranslation));
        if (outcome == Outcome::kTranslated) outcome = Outcome::kFailed;
      }
    }
  }
  // The next job starts a new engine server when this one left.
  if (engine_left_) engines_.ResetEngineObjects();

  switch (outcome) {
    case Outcome::kTranslated:
      window_.MarkItem(item, ItemState::kTranslated);
      return Result::kGoOn;
    case Outcome::kQuit:
      window_.MarkItem(item, ItemState::kCanceled);
      return Result::kQuit;
    case Outcome::kStopped:
      window_.MarkItem(item, ItemState::kCanceled);
      return Result::kStop;
    case Outcome::kFailed:
    case Outcome::kWriteFailed:
      break;
  }
  window_.MarkItem(item, ItemState::kFailed);
  return Result::kGoOn;
}

JobRun::Outcome JobRun::TranslateSource(SavedStyleValues& style) {
  VantrelPrefFile prefs;
  // A partial output is kept only when asked for, and only once the
  // translation has begun: a source that cannot be read leaves nothing.
  bool keep_partial = false;
  const bool partial_wanted = prefs.ReadBool(vantrel_pref::kCreatePartialOutputOnErrors,
                                             vantrel_pref::kCreatePartialOutputDefault);
  const bool append_errors =
      prefs.ReadBool(vantrel_pref::kAppendErrorTextToOutput, vantrel_pref::kAppendErrorTextDefault);
  try {
    ApplyMarkupOptions(style, job_->GetKind(), job_->GetOutputKind());
    const std::u16string display_name = source_->GetDisplayName();
    try {
      source_opened_ = source_->Open("rb", job_->GetOutputKind()) != nullptr;
      source_->Prepare(PrepareContextFor(choice_, style));
    } catch (const framework::CodePageNotInstalledException& e) {
      LogLine(ReplaceAll(BatchText(BatchTextId::kCodePageNotInstalled), u"%s",
                         ToUtf16(std::to_string(e.code_page))));
      throw;
    } catch (const UnsupportedFileVersion&) {
      LogLine(BatchText(BatchTextId::kLogInvalidInputFile));
      throw;
    } catch (const CorruptFile&) {
      LogLine(BatchText(BatchTextId::kLogInvalidInputFile));
      throw;
    } catch (const OfficeConnotReadException&) {
      LogLine(FormatCaretMessage(BatchText(BatchTextId::kLogCannotReadOffice),
                                 {FileNameOf(display_name), u"", u"", u""}));
      throw;
    } catch (const HtmlConnotReadException&) {
      LogLine(FormatCaretMessage(BatchText(BatchTextId::kLogCannotReadHtml),
                                 {FileNameOf(display_name), u"", u"", u""}));
      throw;
    } catch (const PDFConnotReadException&) {
      LogLine(FormatCaretMessage(BatchText(BatchTextId::kLogCannotReadPdf),
                                 {FileNameOf(display_name), u"", u"", u""}));
      throw;
    } catch (...) {
      LogLine(BatchText(BatchTextId::kLogCannotOpenInput));
      throw;
    }
    // The output is UTF-16 for a UTF-16 source, else the target language's.
    if (auto* output = dynamic_cast<TextDoc*>(output_.get())) {
      const auto* source = dynamic_cast<const TextDoc*>(source_.get());
      const int source_page = source != nullptr ? source->code_page() : 0;
      output->set_code_page(
          framework::IsUnicodeCodePage(static_cast<UINT>(source_page))
              ? source_page
              : static_cast<int>(framework::CodePageOfLanguage(choice_.target_language)));
    }
    if (source_->include_header()) WriteSourceLink();
    keep_partial = partial_wanted;
    RunEngine();
    if (append_errors) AppendErrorText();
    return Finish(true) ? Outcome::kTranslated : Outcome::kWriteFailed;
  } catch (const UserQuitException&) {
    return FinishStopped(keep_partial) ? Outcome::kQuit : Outcome::kWriteFailed;
  } catch (const UserCancelException&) {
    return FinishStopped(keep_partial) ? Outcome::kStopped : Outcome::kWriteFailed;
  } catch (const FileNoSpaceError&) {
    LogLine(BatchText(BatchTextId::kDiskFullWritingOutput));
    // Workspace parts written before stay whole; they go only when partial
    // outputs are not wanted.
    if (!keep_partial) RemoveParts();
    Finish(false);
    return Outcome::kWriteFailed;
  } catch (const FileWriteError&) {
    LogLine(BatchText(BatchTextId::kErrorWritingOutput));
    if (!keep_partial) RemoveParts();
    Finish(false);
    return Outcome::kWriteFailed;
  } catch (...) {
    engine_left_ = EngineLeft(std::current_exception());
    if (engine_left_) LogLine(BatchText(BatchTextId::kLogEngineEnded));
    LogLine(BatchText(BatchTextId::kLogErrorDuringTranslation));
    if (append_errors && keep_partial) {
      try {
        AppendErrorText();
      } catch (...) {
        // The failure already stands; the error text is a courtesy.
      }
    }
    if (!keep_partial) RemoveParts();
    Finish(keep_partial);
    return Outcome::kFailed;
  }
}

bool JobRun::FinishStopped(bool keep) {
  if (!keep) {
    RemoveParts();
  } else {
    try {
      output_->FlushText();
    } catch (const FileNoSpaceError&) {
      LogLine(BatchText(BatchTextId::kDiskFullWritingOutput));
      Finish(false);
      return false;
    } catch (...) {
      LogLine(BatchText(BatchTextId::kErrorWritingOutput));
      Finish(false);
      return false;
    }
  }
  return Finish(keep);
}

bool JobRun::Finish(bool keep) {
  if (source_) {
    try {
      source_->Close();
    } catch (...) {
      // A source that cannot be closed lost nothing.
    }
  }
  if (!output_ || output_->kind() == DocumentKind::kMemoryText) return true;
  if (keep) {
    try {
      // A kept translation memory stays a whole document.
      if (run_output_) run_output_->CloseTmx();
      output_->Close();
      return true;
    } catch (const FileNoSpaceError&) {
      LogLine(BatchText(BatchTextId::kDiskFullWritingOutput));
    } catch (...) {
      LogLine(BatchText(BatchTextId::kErrorWritingOutput));
    }
    // A close that fails leaves no half-written file behind.
  }
  try {
    output_->CloseAndDelete();
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(output_path_, ignored);
  }
  return !keep;
}

void JobRun::RemoveParts() {
  if (output_ == nullptr || output_->kind() != DocumentKind::kPeldocWorkspace) return;
  for (const std::filesystem::path& part : part_paths_) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
  }
  part_paths_.clear();
}

void JobRun::WriteSourceLink() {
  std::u16string url;
  for (char16_t c : ToUtf16(source_->source_url())) {
    switch (c) {
      case u'&': url += u"&amp;"; break;
      case u'<': url += u"&lt;"; break;
      case u'>': url += u"&gt;"; break;
      case u'"': url += u"&quot;"; break;
      default: url += c;
    }
  }
  // Written as the translation is, in the output's encoding.
  output_->AppendTranslatedText(
      u"<CENTER><A  HREF=\"" + url + u"\">" + url + u"</A></CENTER><HR>\n", false);
}

void JobRun::AppendErrorText() {
  // Workspace parts and translation memories hold sentences only.
  if (RunOutput::CollectsSentences(output_->kind())) return;
  output_->FlushText();
  const std::vector<std::u16string>& lines = window_.error_log().lines();
  if (lines.empty()) return;
  output_->AppendTranslatedText(u"\r\n****************************************\r\n", true);
  for (const std::u16string& line : lines)
    output_->AppendTranslatedText(u"==>" + line + u"\r\n", true);
  output_->FlushText();
}

bool JobRun::TranslateAtOnce(ITranslationEngine3& engine, const std::u16string& request,
                             ErrorLoggingAlerter& alerter) {
  if (request.size() > kAtOnceUnits || !run_output_->TakesText()) return false;
  // The engine's reports wait until the call has succeeded: a failed call
  // goes the asynchronous way, which reports them again.
  ErrorLog reports;
  alerter.Attach(&reports);
  Bstr translated;
  const HRESULT hr = engine.Translate(Bstr(request).Get(), translated.Receive());
  alerter.Attach(&window_.error_log());
  if (FAILED(hr)) return false;
  for (const std::u16string& line : reports.lines()) LogLine(line);
  run_output_->TakeText(translated.view());
  return true;
}

void JobRun::RunEngine() {
  AppDoc& source = *source_;
  AppDoc& output = *output_;
  const ComPtr<IDispatch> engine = engines_.GetCurrentEngine();
  ComPtr<ITranslationEngine3> engine3;
  engine.As(&engine3);

  UniqueHandle done(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  if (!done) throw HresultException(E_INVALIDARG);
  const long long total = std::max(1LL, source.GetTotalSize());
  auto progress = MakeComObject<RunProgress>(done.get());
  progress->set_on_progress(
      [this, total](long long processed) { window_.ReportProgress(processed, total); });
  // The engine object keeps the error sink it was handed: the jobs of one
  // engine object hand it over once.
  if (!choice_.alerter || choice_.alerted_engine != engine) {
    choice_.alerted_engine.reset();
    choice_.alerter = MakeComObject<ErrorLoggingAlerter>(nullptr);
    if (engine3) {
      ThrowIfFailed(engine3->put_ErrorInterface(choice_.alerter.Get()));
      choice_.alerted_engine = engine;
    }
  }
  const ComPtr<ErrorLoggingAlerter> alerter = choice_.alerter;
  alerter->Attach(&window_.error_log());
  ComPtr<IDispatch> background;
  progress_ = progress.Get();
  // However the run ends, a late Done or report reaches nothing of it.
  const ScopeExit detach([&] {
    progress->Detach();
    alerter->Detach();
    progress_ = nullptr;
  });

  // The job's own engine and style: the current engine may change while
  // the job waits.
  run_output_ =
      std::make_unique<RunOutput>(output, part_paths_, choice_, engines_.GetCurrentPreferences());
  run_output_->Begin();

  std::size_t position = 0;
  bool first = true;
  const bool whole = source.GetTotalSize() <= kWholeRequestSize;
  // The length of the next request from the position: the window refilled
  // first, the cut on a sentence end; 0 when the input is used up.
  const auto next_cut = [&]() -> std::size_t {
    for (;;) {
      // Keep at least the margin loaded after the position while input
      // remains (a source loaded whole, all of it).
      while (!source.end_of_input() &&
             (first || whole || source.text_window().size() - position < kRefillMargin)) {
        if (!first) output.FlushText();
        source.LoadMore(position);
        position = 0;
        first = false;
      }
      const std::size_t window_size = source.text_window().size();
      const std::size_t left = window_size - std::min(position, window_size);
      // The rest of the input is loaded: no sentence goes on beyond it, so
      // it goes whole, as a client would send the file.
      if (source.end_of_input()) return left;
      auto scanner = MakeComObject<RunSource>(source.GetText(position, left), kScannerPieceUnits);
      const std::vector<std::uint32_t> ends =
          FindNextEndsTimed(engine.Get(), scanner.Get(), 0, alerter.Get(), kSentenceSearchMs);
      if (ends.empty()) {
        // No sentence end in what is loaded: load more before asking again.
        source.LoadMore(position);
        position = 0;
        continue;
      }
      std::size_t length = std::min<std::size_t>(ends.back(), left);
      // The last sentence may go on in text not loaded yet.
      if (ends.size() >= 2 && length >= left)
        length = std::min<std::size_t>(ends[ends.size() - 2], left);
      return length == 0 ? left : length;
    }
  };

  bool canceled = false;
  bool quit = false;
  for (std::size_t length = next_cut(); length > 0 && !canceled;) {
    if (!engine3) throw HresultException(E_NOINTERFACE);
    const std::u16string request = source.GetText(position, length);
    progress->StartRequest();
    const bool last = source.end_of_input() && position + length >= source.text_window().size();
    if (last && TranslateAtOnce(*engine3, request, *alerter)) {
      progress->FinishRequest(static_cast<long long>(length));
      break;
    }
    auto request_source = MakeComObject<RunSource>(request, kRequestPieceUnits);
    const ComPtr<IDispatch> sink = run_output_->NewSink(request);
    background.reset();
    ThrowIfFailed(engine3->StartTranslation(request_source.Get(), sink.Get(), progress.Get(),
                                            nullptr, background.GetAddressOf()));
    position += length;
    // The next cut is found while the engine translates this request.
    const std::size_t next = next_cut();

    bool finished = false;
    while (!finished) {
      const HRESULT hr = WaitForCallbackFrom(engine.Get(), done.get(), kWaitStepMs);
      if (hr != S_OK && hr != RPC_S_CALLPENDING) throw HresultException(hr);
      finished = hr == S_OK;
      if (finished) {
        progress->FinishRequest(static_cast<long long>(length));
        run_output_->TakeResults();
        if (next == 0) break;
      }
      const bool stop = window_.IsStopRequested();
      if (stop || window_.IsQuitRequested()) {
        window_.ClearStopRequest();
        progress->Detach();
        ComPtr<IBackgroundTranslation2> running;
        if (!finished && background && SUCCEEDED(background.As(&running))) running->Terminate();
        canceled = true;
        quit = window_.IsQuitRequested();
        break;
      }
    }
    length = next;
  }
  background.reset();
  if (!canceled) run_output_->End();
  output.FlushText();
  if (quit) throw UserQuitException{};
  if (canceled) throw UserCancelException{};
}

}  // namespace pellam::batch
