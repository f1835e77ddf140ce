// VantrelDialog: the batch translator's main window. It shows the file list
// (FileList), the pair and style choosers, the progress of the running job
// (also as a percentage in the title), the number of jobs still to run, the
// status text, the menu bar and the Start/Stop, Add File, Add Folder, Prefs
// and Exit buttons. Items come from the file and folder dialogs, from drops
// (files, folders, text, web addresses, whose pages are fetched off this
// thread), from the command line and from applet commands (AddItems).
// Start turns the waiting rows into jobs; the queue runs from the idle work
// and reports back through the RunWindow members, whose stop and quit
// checks process the window's pending events first, so Stop, repainting
// and the engines' callbacks all go on during a job.
//
// A request word of 3 (files, start, delete afterwards) deletes a source
// after its translation only when it lies in the suite's own runtime folder
// (a temporary copy the suite handed over); any other file is kept.
//
// Threading: the user-interface thread, a single-threaded apartment. Not
// guaranteed: a page fetched after Exit is added (fetches still under way
// are waited for and dropped).
#pragma once

#include <QMainWindow>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "batch/app/file_list.h"
#include "batch/app/main_dialog.h"
#include "batch/app/page_fetcher.h"
#include "platform/com/com_ptr.h"

class QLabel;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;

namespace pellam::framework {
class EngineChooserButton;
class OptionChooserButtonSupportEngineOptions;
}  // namespace pellam::framework

namespace pellam::batch {

class ErrorLogWindow;

class VantrelDialog final : public QMainWindow, public MainDialog {
 public:
  // `applet`: the automation object the window keeps alive until it is
  // closed (null for none). `sources` as FileList takes them.
  VantrelDialog(DialogHost& host, IUnknown* applet, FileList::Sources sources = {});
  ~VantrelDialog() override;

  // MainDialog.
  void AddItems(LONG request, std::u16string_view names, std::string_view pair,
                std::string_view style) override;
  void BringForward() override;
  void RefreshControls() override;
  void RefreshItemStyles() override;
  void ShowAutomationItem(int item, const std::filesystem::path& path) override;
  bool OnIdle() override;
  QWidget* widget() override { return this; }

  // RunWindow.
  ItemSettings GetItemSettings(int item_id) override;
  void MarkItem(int item_id, ItemState state) override;
  void ReportProgress(long long processed, long long total) override;
  bool IsStopRequested() override;
  bool IsQuitRequested() override;
  void ClearStopRequest() override;
  ErrorLog& error_log() override { return log_; }

  // The user's actions (buttons and menus).
  void AddFilesFromDialog();
  void AddFolderFromDialog();
  // The files of `folder` and its subfolders (links not followed) as rows.
  void AddFolder(const std::filesystem::path& folder, const std::string& pair,
                 const std::string& style);
  // What a drop brings: local files and folders as file rows, web addresses
  // as pages, else its text as a text row.
  void AddDropped(const QMimeData& data);
  // A web page, fetched off this thread, as a page row; `then` runs after.
  void AddWebPage(const std::string& url, const std::string& pair, const std::string& style,
                  std::function<void()> then = {});
  // Start when nothing runs, else Stop (the Start/Stop button).
  void StartOrStop();
  void TranslateAll();
  void TranslateSelected();
  void RequestStop() { stop_ = true; }
  void ShowErrorLog();
  // The options sheet, modal; its OK stores the settings the next files take.
  void ShowSettingsSheet();

  FileList* file_list() const { return list_; }
  ErrorLogWindow* error_log_window() const { return log_window_.get(); }
  QPushButton* start_button() const { return start_; }
  QPushButton* prefs_button() const { return prefs_; }
  QProgressBar* progress_bar() const { return progress_; }
  QLabel* count_label() const { return count_; }
  QMenu* edit_menu() const { return edit_menu_; }
  std::size_t pending_fetches() const { return fetcher_.pending(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void Place();
  void QueueItem(int id);
  void SetStatusText(const QString& text);
  void SetTitleProgress(int thousandths);  // negative: no percentage
  // Runs an action of the user; a failure becomes its alert box.
  void Guarded(const std::function<void()>& action);
  void DeleteHandedOverCopy(int id);

  DialogHost& host_;
  ComPtr<IUnknown> applet_;
  ErrorLog log_;
  std::unique_ptr<ErrorLogWindow> log_window_;
  framework::EngineChooserButton* pair_button_;
  framework::OptionChooserButtonSupportEngineOptions* style_button_;
  QProgressBar* progress_;
  QLabel* count_;
  QLabel* status_;
  FileList* list_;
  QPushButton* start_;
  QPushButton* add_files_;
  QPushButton* add_folder_;
  QPushButton* prefs_;
  QPushButton* exit_;
  QMenu* edit_menu_ = nullptr;
  PageFetcher fetcher_;
  std::set<int> delete_after_;          // rows whose source is the suite's own copy
  std::map<int, int> automation_rows_;  // automation job -> its row
  bool stop_ = false;
  bool quit_ = false;
};

}  // namespace pellam::batch
