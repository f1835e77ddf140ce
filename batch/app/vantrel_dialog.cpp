/*
 * Shows the list of things to translate and turns user actions, drops and applet requests into
 * rows and queued jobs. Files and folders go straight into the list, web pages arrive later from
 * the fetcher, and other text becomes a row of its own. TranslateAll and TranslateSelected hand
 * rows to the host's queue, whose jobs report back through MarkItem and ReportProgress. Jobs share
 * the window's thread, so IsStopRequested and IsQuitRequested serve events, and a click can come
 * in during a job. A close with jobs left only asks, and at most sets the stop and quit flags.
 */
#include "batch/app/vantrel_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "batch/app/error_log_window.h"
#include "batch/app/options_sheet.h"
#include "batch/app/queue_failure_alert.h"
#include "batch/app/vantrel_texts.h"
#include "batch/documents/html_prefs_file.h"
#include "batch/documents/job_queue.h"
#include "batch/documents/vantrel_pref_file.h"
#include "framework/app/shared_applets.h"
#include "framework/choosers/translation_engine_suite_owner.h"
#include "framework/styles/style_name_converter.h"
#include "framework/texts/ui_texts.h"
#include "framework/ui/alert_dialog.h"
#include "framework/ui/engine_chooser_button.h"
#include "framework/ui/option_chooser_button_support_engine_options.h"
#include "framework/ui/window_placement.h"
#include "platform/fs/suite_paths.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
using namespace vantrel_text;

// The top bit of a request asks for a start; the other bits name the wanted kind. 0x80000002 thus
// means kind 2, then start.
constexpr LONG kStartAfterAdding = static_cast<LONG>(0x80000000u);
constexpr LONG kFilesStartAndDelete = 3;

// Compares case and position strictly: the scheme must be in lower case and stand at the very
// start, so AddDropped trims its text first.
bool IsWebAddress(std::string_view text) {
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

// Whether `path` is a file of the suite's own runtime folder (never a link).
bool IsSuitesOwnCopy(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow a link in the last component, so a link is refused here before
  // the paths below are resolved.
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return false;
  const fs::path folder = fs::weakly_canonical(SuiteRuntimeFolder(), error);
  if (error) return false;
  const fs::path file = fs::weakly_canonical(path, error);
  if (error) return false;
  // Whole components are compared, not characters: a folder /s/run does not contain /s/run2/a,
  // since run and run2 differ. The folder's components must run out first and the file must have
  // at least one left, so the folder itself does not count.
  const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return end == folder.end() && rest != file.end();
}

QPushButton* MakeButton(int text, QWidget* parent) {
  auto* button = new QPushButton(Text(text), parent);
  button->setMinimumWidth(96);
  return button;
}

}  // namespace

VantrelDialog::VantrelDialog(DialogHost& host, IUnknown* applet, FileList::Sources sources)
    : host_(host), applet_(applet), fetcher_(this) {
  setWindowTitle(Text(kTitle));
  setAcceptDrops(true);
  log_window_ = std::make_unique<ErrorLogWindow>(log_, this);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 6);

  auto* top = new QHBoxLayout;
  pair_button_ = new framework::EngineChooserButton(central);
  style_button_ = new framework::OptionChooserButtonSupportEngineOptions(central);
  pair_button_->setToolTip(
      QString::fromStdU16String(framework::GetCommandPromptText(813)).section('\n', 1));
  style_button_->setToolTip(
      QString::fromStdU16String(framework::GetCommandPromptText(814)).section('\n', 1));
  pair_button_->installEventFilter(this);
  progress_ = new QProgressBar(central);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  top->addWidget(pair_button_);
  top->addWidget(style_button_);
  top->addWidget(progress_, 1);
  layout->addLayout(top);

  auto* counts = new QHBoxLayout;
  counts->addWidget(new QLabel(Text(kRemain), central));
  count_ = new QLabel(QStringLiteral("0"), central);
  count_->setMinimumWidth(40);
  counts->addWidget(count_);
  status_ = new QLabel(Text(kTranslatingCaption), central);
  counts->addWidget(status_, 1);
  layout->addLayout(counts);

  list_ = new FileList(host_.engines(), std::move(sources), central);
  list_->on_changed = [this] { RefreshControls(); };
  list_->on_start_requested = [this] { TranslateAll(); };
  layout->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  start_ = MakeButton(kStart, central);
  start_->setDefault(true);
  add_files_ = MakeButton(kAddFiles, central);
  add_folder_ = MakeButton(kAddFolder, central);
  prefs_ = MakeButton(kPrefs, central);
  exit_ = MakeButton(kExit, central);
  buttons->addStretch();
  for (QPushButton* button : {start_, add_files_, add_folder_, prefs_, exit_})
    buttons->addWidget(button);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(start_, &QPushButton::clicked, this, [this] { StartOrStop(); });
  connect(add_files_, &QPushButton::clicked, this, [this] { AddFilesFromDialog(); });
  connect(add_folder_, &QPushButton::clicked, this, [this] { AddFolderFromDialog(); });
  connect(prefs_, &QPushButton::clicked, this, [this] { ShowSettingsSheet(); });
  connect(exit_, &QPushButton::clicked, this, [this] { close(); });
  setCentralWidget(central);
  setMinimumSize(500, 200);

  BuildMenus();
  pair_button_->SetOwner(&host_.engines(), true);
  style_button_->SetOwner(&host_.engines(), true);
  Place();
  list_->setFocus();
  RefreshControls();
}

// The list is a child widget, which Qt destroys only after this class's own members are gone; with
// the callbacks emptied, nothing it does then can call into a half-destroyed window.
VantrelDialog::~VantrelDialog() {
  list_->on_changed = {};
  list_->on_start_requested = {};
}

void VantrelDialog::BuildMenus() {
  QMenu* file = menuBar()->addMenu(Text(kMenuFile));
  connect(file->addAction(Text(kMenuAddFiles)), &QAction::triggered, this,
          [this] { AddFilesFromDialog(); });
  connect(file->addAction(Text(kMenuAddFolder)), &QAction::triggered, this,
          [this] { AddFolderFromDialog(); });
  file->addSeparator();
  connect(file->addAction(Text(kMenuExit)), &QAction::triggered, this, [this] { close(); });

  edit_menu_ = menuBar()->addMenu(Text(kMenuEdit));
  connect(edit_menu_, &QMenu::aboutToShow, this, [this] { list_->FillSelectionMenu(*edit_menu_); });
  list_->FillSelectionMenu(*edit_menu_);

  QMenu* translate = menuBar()->addMenu(Text(kMenuTranslate));
  QAction* all = translate->addAction(Text(kMenuTranslateAll));
  QAction* selected = translate->addAction(Text(kMenuTranslateSelected));
  translate->addSeparator();
  QAction* stop = translate->addAction(Text(kMenuStop));
  connect(all, &QAction::triggered, this, [this] { TranslateAll(); });
  connect(selected, &QAction::triggered, this, [this] { TranslateSelected(); });
  connect(stop, &QAction::triggered, this, [this] { RequestStop(); });
  connect(translate, &QMenu::aboutToShow, this, [this, all, selected, stop] {
    const bool busy = host_.queue().Count() != 0;
    all->setEnabled(!busy && list_->HasItems());
    selected->setEnabled(!busy && list_->InspectSelection(nullptr));
    stop->setEnabled(busy);
  });

  QMenu* options = menuBar()->addMenu(Text(kMenuOptions));
  connect(options->addAction(Text(kMenuPreferences)), &QAction::triggered, this,
          [this] { ShowSettingsSheet(); });
  QAction* style = options->addAction(Text(kMenuEditStyle));
  connect(style, &QAction::triggered, this, [this] {
    Guarded([this] {
      if (host_.EditCurrentStyleOptions()) style_button_->Reset();
    });
  });
  QAction* shared = options->addAction(Text(kMenuSharedOptions));
  connect(shared, &QAction::triggered, this,
          [this] { Guarded(framework::StartSharedOptionsEditor); });
  options->addSeparator();
  connect(options->addAction(Text(kMenuShowErrorLog)), &QAction::triggered, this,
          [this] { ShowErrorLog(); });
  connect(options, &QMenu::aboutToShow, this, [this, style, shared] {
    const bool busy = host_.queue().Count() != 0;
    style->setEnabled(!busy);
    shared->setEnabled(!busy);
  });

  QMenu* help = menuBar()->addMenu(Text(kMenuHelp));
  connect(help->addAction(Text(kMenuAbout)), &QAction::triggered, this,
          [this] { QMessageBox::about(this, Text(kTitle), Text(kAboutText)); });
}

// Each coordinate is optional: with only the left one stored, the top stays where the window is.
// The result is fitted to the screens last, since the stored place may lie on a screen no longer
// attached.
void VantrelDialog::Place() {
  resize(700, 360);
  VantrelPrefFile prefs;
  DWORD top = 0;
  DWORD left = 0;
  const bool has_top = prefs.ReadDWORD(vantrel_pref::kMainWindowTop, top);
  const bool has_left = prefs.ReadDWORD(vantrel_pref::kMainWindowLeft, left);
  if (has_top || has_left) {
    move(has_left ? static_cast<int>(left) : x(), has_top ? static_cast<int>(top) : y());
  }
  framework::FitWindowToScreens(*this);
}

// Slots and drop handlers go through here because an exception must not travel through Qt's event
// loop.
void VantrelDialog::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    framework::ShowAlertRequest(QueueFailureAlert(std::current_exception()));
  }
}

// --- Adding items -----------------------------------------------------------

void VantrelDialog::AddFilesFromDialog() {
  std::vector<std::string> html;
  try {
    html = HtmlPrefsFile().ReadExtensionLists(false).html;
  } catch (...) {
    // The web entry then lists no extension.
  }
  QStringList web;
  // With htm and html from the settings, the first entry's pattern becomes "*.txt *.htm *.html"
  // and the web entry's "*.htm *.html"; the extensions must therefore come without a dot.
  for (const std::string& ext : html) web << QStringLiteral("*.") + QString::fromStdString(ext);
  const QString text = QStringLiteral("*.txt");
  const QString readable = (QStringList{text} + web).join(' ');
  const QString filter = Text(kFilterReadable).replace(QStringLiteral("%s"), readable) + ";;" +
                         Text(kFilterText).replace(QStringLiteral("%s"), text) + ";;" +
                         Text(kFilterWeb).replace(QStringLiteral("%s"), web.join(' '));
  const QStringList chosen = QFileDialog::getOpenFileNames(this, QString(), QString(), filter);
  if (chosen.isEmpty()) return;
  Guarded([&] {
    list_->DeselectAll();
    const std::string pair = list_->CurrentDirection();
    std::vector<fs::path> paths;
    for (const QString& name : chosen) paths.emplace_back(name.toStdString());
    list_->AddFiles(paths, pair, list_->CurrentStyle(pair));
  });
}

void VantrelDialog::AddFolderFromDialog() {
  const QString folder = QFileDialog::getExistingDirectory(this, Text(kSelectFolder));
  if (folder.isEmpty()) return;
  Guarded([&] {
    list_->DeselectAll();
    const std::string pair = list_->CurrentDirection();
    AddFolder(fs::path(folder.toStdString()), pair, list_->CurrentStyle(pair));
  });
}

void VantrelDialog::AddFolder(const fs::path& folder, const std::string& pair,
                              const std::string& style) {
  list_->AddFiles(FileList::FilesOfFolder(folder), pair, style);
}

// Returns without waiting for the page. The row is added, or a line is logged, when the answer
// comes, and the callback is called in both cases, so a caller that counts pages finishes even
// when one fails.
void VantrelDialog::AddWebPage(const std::string& url, const std::string& pair,
                               const std::string& style, std::function<void()> then) {
  const std::u16string language = ToUtf16(framework::EngineChooser::SourceLanguage(pair));
  fetcher_.Fetch(url, language, [this, url, pair, style, then](FetchedPage page) {
    if (page.ok) {
      list_->AddText(ToUtf8(page.text), std::move(page.text), pair, style, "html");
    } else {
      const std::u16string line =
          framework::FormatUiText(Text(kPageNotRead).toStdU16String(), ToUtf16(url));
      log_.AddLine(line + u" (" + ToUtf16(page.error) + u")");
    }
    if (then) then();
  });
}

void VantrelDialog::AddItems(LONG request, std::u16string_view names, std::string_view pair_in,
                             std::string_view style_in) {
  Guarded([&] {
    list_->DeselectAll();
    const std::string pair = pair_in.empty() ? list_->CurrentDirection() : std::string(pair_in);
    const std::string style = style_in.empty()
                                  ? list_->CurrentStyle(pair)
                                  : framework::StyleNameConverter().GetStyleName(pair, style_in);
    bool start = false;
    LONG wanted = 0;
    if (request == kFilesStartAndDelete) {
      start = true;
      wanted = static_cast<LONG>(PathKind::kFile);
    } else {
      start = (request & kStartAfterAdding) != 0;
      wanted = request & ~kStartAfterAdding;
    }
    // Pages arrive later; the start waits for the last of them.
    auto fetches = std::make_shared<int>(1);
    // The count starts at 1 for this call itself and each page adds 1, so an early answer cannot
    // start the run while names are still being added. With two pages it reaches 3, drops to 2 at
    // the done() below the loop and to 0 with the second page.
    auto done = [this, fetches, start] {
      if (--*fetches == 0 && start) TranslateAll();
    };
    for (const std::u16string& name : FileList::SplitPathList(names)) {
      const std::string text = ToUtf8(name);
      const fs::path path = IsWebAddress(text) ? fs::path(text) : FileList::DiskPath(name);
      const PathKind kind = FileList::ClassifyPath(path);
      // If the request names no kind, the first name decides it: after a file, a folder in the
      // same call is logged as a mismatch and passed over, while later files still become rows.
      if (wanted == 0) wanted = static_cast<LONG>(kind);
      if (static_cast<LONG>(kind) != wanted) {
        char head[32];
        std::snprintf(head, sizeof head, "[%08lx]", static_cast<unsigned long>(wanted));
        log_.AddLine(ToUtf16(head) + u"[" + name + u"]");
        log_.AddLine(Text(kItemNoMatch).toStdU16String());
        continue;
      }
      switch (kind) {
        case PathKind::kFile:
          for (int id : list_->AddFiles({path}, pair, style)) {
            // Deletion needs both the special request and a file in the runtime folder, so a file
            // elsewhere is never marked. DeleteHandedOverCopy acts on the mark only after a
            // success.
            if (request == kFilesStartAndDelete && IsSuitesOwnCopy(path)) delete_after_.insert(id);
          }
          break;
        case PathKind::kFolder:
          AddFolder(path, pair, style);
          break;
        case PathKind::kUrl:
          ++*fetches;
          AddWebPage(text, pair, style, done);
          break;
        case PathKind::kOther:
          list_->AddText(text, name, pair, style, "");
          break;
      }
    }
    done();
  });
}

// --- Drag and drop ----------------------------------------------------------

void VantrelDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() || event->mimeData()->hasText()) {
    // Forced to a copy, whatever the source proposes: after a move the source might remove its
    // original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void VantrelDialog::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls() || event->mimeData()->hasText()) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void VantrelDialog::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data->hasUrls() && !data->hasText()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  AddDropped(*data);
}

// Links win over text, since a drag often offers both for the same thing. Folders are added at
// once, while files are gathered and added in one call afterwards, so files follow folders
// whatever their order in the drop. Links that are neither local nor web addresses are passed
// over.
void VantrelDialog::AddDropped(const QMimeData& mime) {
  const QMimeData* data = &mime;
  Guarded([&] {
    list_->DeselectAll();
    const std::string pair = list_->CurrentDirection();
    const std::string style = list_->CurrentStyle(pair);
    if (data->hasUrls()) {
      std::vector<fs::path> files;
      for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
          const fs::path path(url.toLocalFile().toStdString());
          std::error_code error;
          if (fs::is_directory(path, error)) {
            AddFolder(path, pair, style);
          } else {
            files.push_back(path);
          }
        } else if (IsWebAddress(url.toString().toStdString())) {
          AddWebPage(url.toString().toStdString(), pair, style);
        }
      }
      list_->AddFiles(files, pair, style);
      return;
    }
    const QString text = data->text();
    const std::string trimmed = text.trimmed().toStdString();
    // Only a lone address is fetched. One followed by a blank and a word is kept as text, and
    // untrimmed, as it was dropped.
    if (IsWebAddress(trimmed) && trimmed.find_first_of(" \t\r\n") == std::string::npos) {
      AddWebPage(trimmed, pair, style);
    } else {
      list_->AddText(text.toStdString(), text.toStdU16String(), pair, style, "");
    }
  });
}

bool VantrelDialog::eventFilter(QObject* watched, QEvent* event) {
  // The pair button's menu; afterwards the style button follows the pair.
  if (watched == pair_button_ && event->type() == QEvent::MouseButtonPress) {
    // A press on the disabled button is swallowed too, so no pair menu opens while jobs are left.
    if (!pair_button_->isEnabled()) return true;
    pair_button_->ShowPairMenu();
    style_button_->Reset();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- The queue --------------------------------------------------------------

void VantrelDialog::StartOrStop() {
  if (host_.queue().Count() != 0) {
    RequestStop();
  } else {
    TranslateAll();
  }
}

void VantrelDialog::TranslateAll() {
  // Rows that are waiting, in work or already translated are left out, so a second call queues
  // nothing twice. Failed and canceled rows get another try.
  for (int id : list_->RowIds(false)) {
    const ListItemState state = list_->record(id).state;
    if (state == ListItemState::kUnprocessed || state == ListItemState::kCanceled ||
        state == ListItemState::kFailed) {
      QueueItem(id);
    }
  }
  RefreshControls();
  host_.RunQueueLater();
}

void VantrelDialog::TranslateSelected() {
  // Takes the selected rows in any state, so this is the way to translate a finished row again.
  for (int id : list_->RowIds(true)) QueueItem(id);
  RefreshControls();
  host_.RunQueueLater();
}

// A failure marks this row and shows its alert but does not reach the caller's loop, so the other
// rows are still queued.
void VantrelDialog::QueueItem(int id) {
  const ListItemRecord& r = list_->record(id);
  list_->SetState(id, ListItemState::kWaiting);
  try {
    switch (r.kind) {
      case ListItemKind::kDroppedText:
        if (!r.wide_text.empty()) {
          host_.queue().AddDroppedTextJob(id, r.wide_text, "");
        } else {
          host_.queue().AddDroppedTextJob(id, std::string_view(r.source), "");
        }
        break;
      case ListItemKind::kDroppedHtml:
        if (!r.wide_text.empty()) {
          host_.queue().AddDroppedTextJob(id, r.wide_text, "html");
        } else {
          host_.queue().AddDroppedTextJob(id, std::string_view(r.source), "html");
        }
        break;
      default:
        host_.QueueFileOrFolder(id, fs::path(r.source), "");
        break;
    }
    ClearStopRequest();
  } catch (...) {
    list_->SetState(id, ListItemState::kFailed);
    framework::ShowAlertRequest(QueueFailureAlert(std::current_exception()));
  }
}

// Brings count, captions and enabled states into line with the queue. It runs often, before and
// after jobs and with list changes, so texts are compared first and set only when they differ,
// which saves needless repaints.
void VantrelDialog::RefreshControls() {
  const std::size_t n = host_.queue().Count();
  const QString count = QString::number(n);
  if (count_->text() != count) count_->setText(count);
  const QString start = Text(n > 0 ? kStop : kStart);
  if (start_->text() != start) start_->setText(start);
  start_->setEnabled(n > 0 || list_->HasItems());
  for (QWidget* control :
       {static_cast<QWidget*>(pair_button_), static_cast<QWidget*>(style_button_)}) {
    control->setEnabled(n == 0);
  }
  if (n == 0) {
    // With the queue empty, a row still marked waiting has no job behind it; it goes back to
    // unprocessed, a state TranslateAll takes up again.
    for (int id : list_->RowIds(false)) {
      if (list_->record(id).state == ListItemState::kWaiting) {
        list_->SetState(id, ListItemState::kUnprocessed);
      }
    }
    SetTitleProgress(-1);
    const QString idle = Text(kTranslatingCaption);
    if (status_->text() != idle) status_->setText(idle);
  }
}

void VantrelDialog::RefreshItemStyles() {
  list_->RefreshStyles();
  style_button_->Reset();
}

bool VantrelDialog::OnIdle() {
  if (host_.queue().IsBusy()) host_.RunQueueLater();
  return false;
}

void VantrelDialog::BringForward() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

ItemSettings VantrelDialog::GetItemSettings(int item_id) {
  if (item_id < 0 || static_cast<std::size_t>(item_id) >= list_->record_count()) return {};
  const ListItemRecord& r = list_->record(item_id);
  return {r.direction, r.style, r.output};
}

void VantrelDialog::ShowAutomationItem(int item, const fs::path& path) {
  Guarded([&] {
    const std::string pair = list_->CurrentDirection();
    // The job is queued already: the row never starts a run of its own.
    auto start = std::exchange(list_->on_start_requested, {});
    const std::vector<int> ids = list_->AddFiles({path}, pair, list_->CurrentStyle(pair));
    list_->on_start_requested = std::move(start);
    if (ids.empty()) return;
    automation_rows_[item] = ids.front();
    list_->SetState(ids.front(), ListItemState::kWaiting);
  });
}

void VantrelDialog::MarkItem(int item_id, ItemState state) {
  // An automation number is exchanged for its row id, and the entry is dropped with any state but
  // kTranslating, since the job is then over. The row id is read before the erase, which makes the
  // iterator invalid.
  if (const auto it = automation_rows_.find(item_id); it != automation_rows_.end()) {
    item_id = it->second;
    if (state != ItemState::kTranslating) automation_rows_.erase(it);
  }
  if (item_id < 0 || static_cast<std::size_t>(item_id) >= list_->record_count()) return;
  switch (state) {
    case ItemState::kTranslating:
      list_->SetState(item_id, ListItemState::kTranslating);
      if (const QTreeWidgetItem* row = list_->RowOf(item_id)) {
        SetStatusText(Text(kTranslatingCaption) + ' ' + row->text(FileList::kName));
      }
      break;
    case ItemState::kTranslated:
      list_->SetState(item_id, ListItemState::kTranslated);
      progress_->setValue(100);  // whatever the engine's last report said
      // Only success removes the handed-over copy. After a failure or a cancel the mark stays, so
      // a later successful try still deletes it.
      DeleteHandedOverCopy(item_id);
      break;
    case ItemState::kCanceled:
      list_->SetState(item_id, ListItemState::kCanceled);
      break;
    case ItemState::kFailed:
      list_->SetState(item_id, ListItemState::kFailed);
      break;
  }
}

void VantrelDialog::DeleteHandedOverCopy(int id) {
  // erase returns 0 for a row that was never marked and takes the mark away otherwise, so each
  // mark leads to one try at most.
  if (delete_after_.erase(id) == 0) return;
  const fs::path path(list_->record(id).source);
  // Checked again: the file may have been replaced since it was handed over.
  if (!IsSuitesOwnCopy(path)) return;
  std::error_code error;
  fs::remove(path, error);
}

void VantrelDialog::ReportProgress(long long processed, long long total) {
  // Counts in thousandths of a percent: 1 of 3 gives 33333, so the bar shows 33 and the title
  // [33.333%]. A total of 0 gives 0 rather than a division by zero, and the clamp holds reports
  // beyond the total at 100.
  long long x = total > 0 ? processed * 100000 / total : 0;
  x = std::clamp(x, 0LL, 100000LL);  // the end reads 100, never 0
  const int percent = static_cast<int>(x / 1000);
  if (progress_->value() != percent) progress_->setValue(percent);
  SetTitleProgress(host_.queue().IsBusy() ? static_cast<int>(x) : -1);
}

void VantrelDialog::SetTitleProgress(int thousandths) {
  QString title = Text(kTitle);
  // The remainder is padded to three digits, since 5007 would otherwise read 5.7 instead of 5.007;
  // a negative value gives the bare title.
  if (thousandths >= 0) {
    title = QStringLiteral("[%1.%2%] ")
                .arg(thousandths / 1000)
                .arg(thousandths % 1000, 3, 10, QLatin1Char('0')) +
            title;
  }
  if (windowTitle() != title) setWindowTitle(title);
}

void VantrelDialog::SetStatusText(const QString& text) {
  if (status_->text() != text) status_->setText(text);
  // Must follow the new text: with an empty queue RefreshControls puts the idle caption back.
  RefreshControls();
}

// A job that asks this lets the window repaint and take clicks, among them the stop it asks about.
// Any handler may therefore run inside the call, including one that adds or starts jobs; the
// host's DoIt refuses to nest.
bool VantrelDialog::IsStopRequested() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return stop_;
}

bool VantrelDialog::IsQuitRequested() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return quit_;
}

// quit_ stays set: a decision to leave survives jobs added later.
void VantrelDialog::ClearStopRequest() {
  stop_ = false;
}

void VantrelDialog::ShowSettingsSheet() {
  Guarded([this] {
    OptionsSheet sheet(this, [this] { log_window_->hide(); });
    sheet.Run();
  });
}

void VantrelDialog::ShowErrorLog() {
  log_window_->ShowLog();
}

// Takes two passes when jobs remain. The first close is refused and, unless the answer is No, sets
// both flags; the host closes the window again when the run ends with a quit, and with no jobs
// left the lower half saves the place and ends the program.
void VantrelDialog::closeEvent(QCloseEvent* event) {
  if (host_.queue().Count() != 0) {
    event->ignore();
    QMessageBox box(QMessageBox::Question, Text(kTitle), Text(kQuitQuestion),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)
        ->setText(
            QString::fromStdU16String(framework::UiText(framework::ui_text::kButtonYesMnemonic)));
    box.button(QMessageBox::No)
        ->setText(
            QString::fromStdU16String(framework::UiText(framework::ui_text::kButtonNoMnemonic)));
    if (box.exec() != QMessageBox::No) {
      stop_ = true;
      quit_ = true;
    }
    return;
  }
  // A minimized window has no useful position, so the last stored one is kept. Values below 0 are
  // stored as 0, because DWORD has no sign: a window at -1280 comes back at 0.
  if (!isMinimized()) {
    VantrelPrefFile prefs;
    (void)prefs.SetDWORD(vantrel_pref::kMainWindowTop, static_cast<DWORD>(std::max(0, y())));
    (void)prefs.SetDWORD(vantrel_pref::kMainWindowLeft, static_cast<DWORD>(std::max(0, x())));
  }
  log_window_->hide();
  event->accept();
  applet_ = nullptr;
  // Needed because the application does not end by itself when its last window closes.
  host_.QuitProgram();
}

}  // namespace pellam::batch
