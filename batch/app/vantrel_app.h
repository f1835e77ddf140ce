// VantrelApp: the batch translator's application, "P21Vantrel". It is a
// program with windows on the framework's skeleton (single instance by its
// bus name; a second start hands its names to this one, which queues them)
// and at the same time the owner of its engine suite. It holds the job
// queue and runs it (DoIt, the queue driver): each failure that escapes a
// job becomes its message (QueueFailureAlert), shown as a box when the user
// runs the queue from the main window, logged (and written on standard
// error) when the run was started by automation or no window exists. It
// queues files and folders (JobQueuer), serves the automation object's
// calls, and edits a style in its engine's options editor.
//
// Start: the named mutex "P21Vantrel" (held, never tested: the user-data
// tools probe it); started by COM ("-Embedding"/"-Automation") nothing more;
// started by the user, the main window (when a factory for it is set), and
// the names of the command line queued; without a window those are run and
// the program ends with the last client. Idle work runs the queue and
// reloads the engine suite after a style was saved elsewhere.
//
// Threading: the user-interface thread, a single-threaded apartment; jobs
// run there, serving calls and events while they wait. Not guaranteed: a
// second start's names reach a first instance that is already ending.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "batch/app/job_queuer.h"
#include "batch/app/main_dialog.h"
#include "batch/documents/job_queue.h"
#include "framework/choosers/translation_engine_suite_owner.h"
#include "framework/ui/app_base.h"
#include "framework/watchers/shared_engine_options_watcher.h"
#include "platform/sys/handle.h"

namespace pellam::batch {

inline constexpr char16_t kVantrelProgId[] = u"P21Vantrel.Application";
inline constexpr char16_t kVantrelMutex[] = u"P21Vantrel";

class VantrelApp final : public framework::AppBase,
                         public framework::TranslationEngineSuiteOwner,
                         public RunWindow,
                         public DialogHost {
 public:
  using MainDialogFactory = std::function<std::unique_ptr<MainDialog>(IUnknown* applet)>;

  VantrelApp(int& argc, char** argv);
  ~VantrelApp() override;

  static VantrelApp* Instance() { return static_cast<VantrelApp*>(qApp); }

  // Set before Run: how the main window is made. Without one the program
  // has no window.
  void SetMainDialogFactory(MainDialogFactory factory) { dialog_factory_ = std::move(factory); }
  MainDialog* main_dialog() const { return dialog_.get(); }

  // An applet command (Vantrel::CommandEx): to the main window, made first
  // when there is none; without a window the names are queued as files or
  // folders and run at the next idle pass.
  void ApplyAppletCommand(IUnknown* applet, LONG request, std::u16string_view names,
                          std::string_view pair, std::string_view style);

  // The automation object's calls; see vantrel_object.h.
  HRESULT TranslateFile(std::u16string_view file);
  HRESULT TranslateText(std::u16string_view text, std::u16string* translation);

  // The queue driver: runs the queue until no job waits or the user stops
  // or quits. `automation`: started by an automation call (failures are
  // logged, never shown as boxes). Nothing when a run is under way.
  void DoIt(bool automation);

  // Queueing (JobQueuer): `item` the list row, -1 for none.
  void QueueFile(int item, const std::filesystem::path& path, const std::string& code_page);
  void QueueFileOrFolder(int item, const std::filesystem::path& path,
                         const std::string& code_page) override;

  // Edits the current pair's current style in its engine's options editor
  // and stores it when the editor changed it; true when it did.
  bool EditCurrentStyleOptions() override;

  // DialogHost.
  framework::TranslationEngineSuiteOwner& engines() override { return *this; }
  JobQueue& queue() override { return *queue_; }
  void RunQueueLater() override;
  void QuitProgram() override { quit(); }

  ErrorLog& error_log() override;

  // TranslationEngineSuiteOwner.
  bool EditStylePreferences(std::string_view style, const framework::EngineSpecification& engine,
                            IDispatch* prefs) override;
  std::unique_ptr<RegistryInterface> CreatePrefFile() override;
  void CheckPreferences(IDispatch* prefs) override;

  // RunWindow: the main window's, when there is one; items of no row (-1)
  // and of automation calls take the current pair and style.
  ItemSettings GetItemSettings(int item_id) override;
  void MarkItem(int item_id, ItemState state) override;
  void ReportProgress(long long processed, long long total) override;
  bool IsStopRequested() override;
  bool IsQuitRequested() override;
  void ClearStopRequest() override;

 protected:
  bool StartApplication() override;
  int OnExitApplication() override;
  bool OnIdle() override;
  void ShowAlert(const framework::AlertRequest& alert) override;

 private:
  // The outcome of an automation call's job.
  struct Outcome {
    ItemState state = ItemState::kFailed;
    std::u16string failure;  // the text of the failure, when there is one
  };

  // Loads the engine suite when it is not loaded; failures show when a job runs.
  void EnsureEngineSuite();
  void QueueCommandLineNames();
  // Wakes the event loop so that the idle work runs the queue.
  void KickIdle();
  // Shows or logs a failure's message (see the class comment).
  void Report(const framework::AlertRequest& alert);
  // Runs the queue for an automation call whose job is `item`.
  Outcome RunForAutomation(int item);
  int NewAutomationItem() { return next_automation_item_--; }

  MainDialogFactory dialog_factory_;
  std::unique_ptr<MainDialog> dialog_;
  // Made at the start, so that a registration reads no settings.
  std::unique_ptr<JobQueue> queue_;
  JobQueuer queuer_;
  framework::SharedEngineOptionsWatcher watcher_;
  UniqueHandle running_mutex_;
  ErrorLog log_;                  // without a main window
  std::size_t logged_lines_ = 0;  // lines of log_ already written out
  bool running_ = false;          // DoIt is under way
  bool automation_run_ = false;   // the run was started by an automation call
  bool quitting_ = false;
  bool command_line_lock_ = false;  // a user start without a window holds the module
  int current_item_ = -1;           // the item whose job runs
  int next_automation_item_ = -2;   // automation jobs are items -2, -3, ...
  std::map<int, Outcome> outcomes_;
};

}  // namespace pellam::batch
