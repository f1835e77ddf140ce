/*
 * Runs the batch translator's jobs and joins its entry points: command line, applet commands,
 * automation calls and the main window put their jobs in one queue. Idle passes post DoIt, while
 * an automation call runs it directly and waits for its own job's outcome. The running_ flag keeps
 * these two ways from nesting, since events are served while a job runs. StartApplication makes
 * the queue, so jobs offered before it are refused. Negative item numbers mark jobs without a list
 * row of their own: -1 has no owner, -2 and below are automation calls.
 */
#include "batch/app/vantrel_app.h"

#include <cstdio>
#include <vector>

#include "batch/app/file_list.h"
#include "batch/app/options_editor_session.h"
#include "batch/app/queue_failure_alert.h"
#include "batch/app/vantrel_info.h"
#include "batch/app/vantrel_object.h"
#include "batch/documents/batch_texts.h"
#include "batch/documents/engine_access.h"
#include "batch/documents/error_logging_alerter.h"
#include "batch/documents/vantrel_pref_file.h"
#include "common/style/preferences_accessor.h"
#include "framework/engines/engine_config.h"
#include "framework/texts/ui_texts.h"
#include "framework/ui/alert_dialog.h"
#include "interfaces/applet_editors.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/local_server.h"
#include "platform/fs/file_paths.h"
#include "platform/sys/mutex.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

// How often the idle work looks for a style saved by another program.
constexpr int kIdlePeriodMs = 1000;

std::vector<LocalServerClass> Classes() {
  LocalServerClass vantrel;
  vantrel.info = {CLSID_Vantrel, kVantrelProgId, u"Pellam2020 Vantrel Application Class",
                  u"1"};
  vantrel.make_factory = [] { return ComPtr<IClassFactory>(MakeClassFactory<Vantrel>()); };
  return {vantrel};
}

}  // namespace

// The queuer's callbacks reach queue_ when they are called, not now: it is still null here and is
// made by StartApplication, which is why QueueFile and QueueFileOrFolder test it first. A newly
// added job also withdraws an earlier stop request, which would otherwise still stand when the new
// job runs.
VantrelApp::VantrelApp(int& argc, char** argv)
    : AppBase(argc, argv, MakeVantrelInfo(), Classes()),
      queuer_({[this](int item, const std::filesystem::path& source,
                      const std::filesystem::path& output, const std::string& code_page,
                      bool folder_mode) {
                 queue_->AddFileJob(item, source, output, code_page, folder_mode);
                 ClearStopRequest();
               },
               [this] { return CurrentEngineSpecification().GetTargetLanguage(); }}) {
  RegisterEngineInterfaces();
  RegisterAppletEditorsIdl();
  RegisterVantrelIdl();
  // The automation object's locks decide when the program ends.
  setQuitOnLastWindowClosed(false);
}

VantrelApp::~VantrelApp() = default;

bool VantrelApp::StartApplication() {
  // Held until the process ends, never tested: the bus name keeps the
  // program single; the user-data tools probe the mutex.
  running_mutex_ = UniqueHandle(CreateMutex(nullptr, TRUE, kVantrelMutex));
  // Made before the return for a COM start, because TranslateFile and TranslateText answer
  // E_UNEXPECTED without it.
  queue_ = std::make_unique<JobQueue>(*this, *this, CurrentKindRules({}));
  if (IsEmbedding()) return true;
  if (dialog_factory_) {
    const ComPtr<Vantrel> owner = MakeComObject<Vantrel>();
    dialog_ = dialog_factory_(owner->Identity());
    if (dialog_) dialog_->BringForward();
  }
  if (watcher_.Enable(true)) SetIdleTimer(true, kIdlePeriodMs);
  QueueCommandLineNames();
  if (!dialog_) {
    if (!queue_->IsBusy()) {
      std::fprintf(stderr, "P21Vantrel: nothing to translate (name files or folders)\n");
      QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
      return true;
    }
    // No window keeps the program: it stays while the names given run.
    module().Lock();
    // Tells DoIt to give the lock back, once, when the queue has run empty.
    command_line_lock_ = true;
  }
  EnsureEngineSuite();
  KickIdle();
  return true;
}

int VantrelApp::OnExitApplication() {
  quitting_ = true;
  watcher_.Enable(false);
  ResetEngineObjects();
  dialog_.reset();
  return 0;
}

void VantrelApp::QueueCommandLineNames() {
  for (const std::u16string& name : FileList::SplitPathList(CommandLineText())) {
    if (name == u"/dde") continue;
    if (dialog_) {
      // A folder adds its files; any other name must be a file (a missing
      // one is logged, never taken for a text).
      const std::filesystem::path path = FileList::DiskPath(name);
      const bool folder = FileList::ClassifyPath(path) == PathKind::kFolder;
      // Neither 1 nor 2 carries the start bit of AddItems, and the empty pair and style stand for
      // the list's current ones.
      dialog_->AddItems(folder ? 2 : 1, path.u16string(), "", "");
    } else {
      try {
        QueueFileOrFolder(-1, FileList::DiskPath(name), "");
      } catch (...) {
        Report(QueueFailureAlert(std::current_exception()));
      }
    }
  }
}

void VantrelApp::ApplyAppletCommand(IUnknown* applet, LONG request, std::u16string_view names,
                                    std::string_view pair, std::string_view style) {
  if (!dialog_ && dialog_factory_) {
    dialog_ = dialog_factory_(applet);
    // A COM start returned from StartApplication before the watcher was switched on, so the first
    // window made here does it.
    if (dialog_ && !watcher_.enabled() && watcher_.Enable(true)) SetIdleTimer(true, kIdlePeriodMs);
  }
  if (dialog_) {
    dialog_->BringForward();
    dialog_->AddItems(request, names, pair, style);
    return;
  }
  // Without a window every name is a file or a folder of the current pair.
  for (const std::u16string& name : FileList::SplitPathList(names)) {
    try {
      QueueFileOrFolder(-1, FileList::DiskPath(name), "");
    } catch (...) {
      Report(QueueFailureAlert(std::current_exception()));
    }
  }
  KickIdle();
}

void VantrelApp::QueueFile(int item, const std::filesystem::path& path,
                           const std::string& code_page) {
  if (!queue_) throw HresultException(E_UNEXPECTED);
  queuer_.QueueFile(item, path, code_page);
}

void VantrelApp::QueueFileOrFolder(int item, const std::filesystem::path& path,
                                   const std::string& code_page) {
  if (!queue_) throw HresultException(E_UNEXPECTED);
  queuer_.QueueFileOrFolder(item, path, code_page);
}

void VantrelApp::KickIdle() {
  // An empty call wakes the loop; idle processing runs before it waits again.
  QMetaObject::invokeMethod(
      this, [] {}, Qt::QueuedConnection);
}

// A changed style is reloaded before the queue is looked at, so that this pass posts no run ahead
// of the reload. With a window, its own OnIdle makes the queue check.
bool VantrelApp::OnIdle() {
  if (AppBase::OnIdle()) return true;
  if (!queue_) return false;  // not started yet
  if (watcher_.TakeChanged()) {
    try {
      RefreshCurrentPreferences();
    } catch (...) {
      // The engine's failure shows when a job runs.
    }
    if (dialog_) dialog_->RefreshItemStyles();
    return true;
  }
  if (dialog_) return dialog_->OnIdle();
  if (queue_->IsBusy()) RunQueueLater();
  return false;
}

void VantrelApp::RunQueueLater() {
  // Several idle passes may post a run before the first one starts; the later ones find running_
  // set or an empty queue and run no job.
  if (running_) return;
  // Run from the loop, not from inside its wait.
  QMetaObject::invokeMethod(
      this, [this] { DoIt(false); }, Qt::QueuedConnection);
}

void VantrelApp::EnsureEngineSuite() {
  try {
    (void)GetCurrentEngine();
  } catch (...) {
    // Errors of the engines show when a job runs.
  }
}

// Runs jobs until the queue is empty and turns what they throw into reports, so jobs behind a
// failed one still get their turn. A call during a run returns at once: a window serves events
// inside IsStopRequested, so a click or an automation call may arrive in the middle of a job.
void VantrelApp::DoIt(bool automation) {
  if (running_ || !queue_) return;
  running_ = true;
  automation_run_ = automation;
  JobQueue::Result result = JobQueue::Result::kDone;
  while (queue_->IsBusy()) {
    EnsureEngineSuite();
    if (dialog_) dialog_->RefreshControls();
    // Cleared so that a failure thrown before MarkItem names the next job is not charged to the
    // last one.
    current_item_ = -1;
    try {
      result = queue_->Run();
    } catch (...) {
      const framework::AlertRequest alert = QueueFailureAlert(std::current_exception());
      // Only automation items keep an outcome; RunForAutomation picks up this text after the run.
      if (current_item_ <= -2) outcomes_[current_item_] = {ItemState::kFailed, alert.insert0};
      Report(alert);
    }
    if (dialog_) dialog_->RefreshControls();
  }
  // Without a window the log's new lines go to standard error.
  if (!dialog_) {
    for (; logged_lines_ < log_.lines().size(); ++logged_lines_) {
      std::fprintf(stderr, "P21Vantrel: %s\n", ToUtf8(log_.lines()[logged_lines_]).c_str());
    }
  }
  running_ = false;
  automation_run_ = false;
  if (result == JobQueue::Result::kQuit && dialog_ && dialog_->widget()) dialog_->widget()->close();
  // Last, because releasing the module's last lock may end the program.
  if (command_line_lock_ && !queue_->IsBusy()) {
    command_line_lock_ = false;
    module().Unlock();
  }
}

// A negative id stands for nothing to tell. Boxes are kept from automation runs, where they would
// hold up the calling program until somebody answered.
void VantrelApp::Report(const framework::AlertRequest& alert) {
  if (alert.id < 0) return;
  if (dialog_ && !automation_run_) {
    framework::ShowAlertRequest(alert);
    return;
  }
  // The message, or for a report (no message of its own) the alert's text.
  std::u16string text = alert.insert0;
  if (text.empty()) {
    text = FormatCaretMessage(framework::UiText(framework::ui_text::kAlertBody + alert.id),
                              {alert.insert0, alert.insert1, u"", u""});
  }
  error_log().AddLine(text);
  // This line is printed just below, so the counter moves past it and DoIt does not print it a
  // second time.
  if (!dialog_) logged_lines_ = log_.lines().size();
  std::fprintf(stderr, "P21Vantrel: %s\n", ToUtf8(text).c_str());
}

void VantrelApp::ShowAlert(const framework::AlertRequest& alert) {
  Report(alert);
}

// Drives the whole queue, not just the one job, and then takes the job's outcome out of the map. A
// job that never reported a state keeps the default kFailed. Without a failure text of its own,
// the lines logged since the start are joined: with 4 lines before and 6 after, entries 4 and 5.
VantrelApp::Outcome VantrelApp::RunForAutomation(int item) {
  const std::size_t first_line = error_log().lines().size();
  DoIt(true);
  Outcome outcome;
  if (const auto it = outcomes_.find(item); it != outcomes_.end()) {
    outcome = it->second;
    outcomes_.erase(it);
  }
  if (outcome.state != ItemState::kTranslated && outcome.failure.empty()) {
    // The job's own lines in the log say why.
    const auto& lines = error_log().lines();
    for (std::size_t i = std::min(first_line, lines.size()); i < lines.size(); ++i) {
      if (!outcome.failure.empty()) outcome.failure += u"\n";
      outcome.failure += lines[i];
    }
  }
  return outcome;
}

// S_OK means translated, except during a run, where it means only queued: the job then has number
// -1 and its outcome is not returned. An empty name gives S_FALSE, and a relative one is resolved
// against this process's working folder, not the caller's.
HRESULT VantrelApp::TranslateFile(std::u16string_view file) {
  if (!queue_) return E_UNEXPECTED;
  if (file.empty()) return S_FALSE;
  const std::filesystem::path path = std::filesystem::absolute(FileList::DiskPath(file));
  if (running_) {
    // Never a run inside the running one: the job waits its turn.
    queue_->AddFileJob(-1, path, {}, "", false);
    return S_OK;
  }
  const int item = NewAutomationItem();
  // The row comes first, so that MarkItem can already match the item number to it when the job
  // runs.
  if (dialog_) dialog_->ShowAutomationItem(item, path);
  queue_->AddFileJob(item, path, {}, "", false);
  const Outcome outcome = RunForAutomation(item);
  if (outcome.state == ItemState::kTranslated) return S_OK;
  return ReportError(E_FAIL, outcome.failure, IID_IVantrelTranslation, kVantrelProgId);
}

HRESULT VantrelApp::TranslateText(std::u16string_view text, std::u16string* translation) {
  if (!queue_) return E_UNEXPECTED;
  // No current engine, or one whose languages cannot be read, fails here.
  if (queue_->CurrentEngine().source_language.empty()) return E_UNEXPECTED;
  // The test for a run under way also guards the pointer given to the queue below: only a DoIt
  // that really runs finishes the job before the local result goes out of scope.
  if (queue_->IsBusy() || running_ || text.empty() || !translation) return S_FALSE;
  const int item = NewAutomationItem();
  std::u16string result;
  queue_->AddTextJob(item, std::u16string(text), &result);
  const Outcome outcome = RunForAutomation(item);
  if (outcome.state != ItemState::kTranslated) {
    return ReportError(E_FAIL, outcome.failure, IID_IVantrelTranslation, kVantrelProgId);
  }
  *translation = std::move(result);
  return S_OK;
}

ErrorLog& VantrelApp::error_log() {
  return dialog_ ? dialog_->error_log() : log_;
}

ItemSettings VantrelApp::GetItemSettings(int item_id) {
  if (dialog_ && item_id >= 0) return dialog_->GetItemSettings(item_id);
  return {};  // the current pair, its current style, the source's format
}

void VantrelApp::MarkItem(int item_id, ItemState state) {
  if (state == ItemState::kTranslating) current_item_ = item_id;
  if (item_id <= -2) outcomes_[item_id].state = state;
  if (dialog_) dialog_->MarkItem(item_id, state);
}

void VantrelApp::ReportProgress(long long processed, long long total) {
  if (dialog_) dialog_->ReportProgress(processed, total);
}

bool VantrelApp::IsStopRequested() {
  return dialog_ && dialog_->IsStopRequested();
}

bool VantrelApp::IsQuitRequested() {
  return quitting_ || (dialog_ && dialog_->IsQuitRequested());
}

void VantrelApp::ClearStopRequest() {
  if (dialog_) dialog_->ClearStopRequest();
}

std::unique_ptr<RegistryInterface> VantrelApp::CreatePrefFile() {
  return std::make_unique<VantrelPrefFile>();
}

bool VantrelApp::EditStylePreferences(std::string_view style,
                                      const framework::EngineSpecification& engine,
                                      IDispatch* prefs) {
  framework::TranslationEngineObjectSuite suite(engine);
  const ComPtr<IDispatch> editor = suite.GetPreferencesEditor();
  if (!editor) return false;
  return StartOptionsEditor(dialog_ ? dialog_->widget() : nullptr, editor.Get(), prefs,
                            ToUtf16(style), [this] { return quitting_; });
}

bool VantrelApp::EditCurrentStyleOptions() {
  const std::string pair = GetCurrentLanguagePair();
  const std::string style = GetCurrentStyle(pair);
  const framework::EngineSpecification engine = framework::FindEngineForLanguagePair(pair);
  const ComPtr<IDispatch> prefs = GetStylePreferences(style, engine);
  // A false answer returns before the store, so what was changed in prefs is not kept.
  if (!EditStylePreferences(GetCurrentStyleDisplayName(pair), engine, prefs.Get())) return false;
  StoreStylePreferences(style, engine, prefs.Get());
  return true;
}

// Filters the dictionary list one entry at a time, so a refused one costs only itself and the
// order of the rest is kept. The shorter list is written back before Validate, which therefore
// judges the style without the refused entries and has its messages sent to the error log.
void VantrelApp::CheckPreferences(IDispatch* prefs) {
  PreferencesAccessor accessor(prefs);
  std::vector<std::u16string> kept;
  for (const std::u16string& name : accessor.GetDictionaryList()) {
    try {
      accessor.ValidateDictionary(name, nullptr);
      kept.push_back(name);
    } catch (...) {
      // A dictionary the engine refuses leaves the style without a word.
    }
  }
  accessor.SetDictionaryList(kept);
  const ComPtr<ErrorLoggingAlerter> alerter = MakeComObject<ErrorLoggingAlerter>(&error_log());
  accessor.Validate(static_cast<ITranslationError*>(alerter.Get()));
  alerter->Detach();
}

}  // namespace pellam::batch
