/*
 * Mirrors the error log in a list widget. The log's listener only notes the highest severity and
 * posts one flush, and the flush copies the new lines and decides whether to show the window. The
 * number of rows doubles as the index of the first line not yet copied, so the list must be
 * emptied whenever the log is.
 */
#include "batch/app/error_log_window.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "batch/app/vantrel_texts.h"
#include "batch/documents/run_window.h"
#include "batch/documents/vantrel_pref_file.h"

namespace pellam::batch {

ErrorLogWindow::ErrorLogWindow(ErrorLog& log, QWidget* owner)
    : QWidget(owner, Qt::Window), log_(log), view_(new QListWidget(this)) {
  setWindowTitle(Text(vantrel_text::kErrorLogCaption));
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setUniformItemSizes(true);
  view_->setTextElideMode(Qt::ElideNone);  // long lines scroll
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setGeometry(20, 20, 500, 200);
  log_.SetListener([this](int severity) { OnLog(severity); });
  // Lines logged earlier are taken over without showing the window.
  for (const std::u16string& line : log_.lines()) view_->addItem(QString::fromStdU16String(line));
}

ErrorLogWindow::~ErrorLogWindow() {
  // The listener captures this window, so it must not stay behind in the log.
  log_.SetListener({});
}

void ErrorLogWindow::ShowLog() {
  // Brings the list up to date at once. A flush already posted still runs later and finds nothing
  // new.
  Flush();
  show();
  raise();
}

int ErrorLogWindow::shown_lines() const {
  return view_->count();
}

void ErrorLogWindow::closeEvent(QCloseEvent* event) {
  hide();
  log_.Clear();
  event->ignore();  // hidden, never destroyed
}

void ErrorLogWindow::OnLog(int severity) {
  if (severity == 0) {  // the log was emptied
    view_->clear();
    pending_severity_ = 0;
    return;
  }
  pending_severity_ = std::max(pending_severity_, severity);
  // One posted flush serves many lines: severities 1, 3 and 2 before it runs leave 3 pending.
  if (flush_posted_) return;
  flush_posted_ = true;
  QTimer::singleShot(0, this, [this] { Flush(); });
}

void ErrorLogWindow::Flush() {
  flush_posted_ = false;
  const auto& lines = log_.lines();
  if (static_cast<std::size_t>(view_->count()) < lines.size()) {
    QStringList added;
    for (std::size_t i = static_cast<std::size_t>(view_->count()); i < lines.size(); ++i) {
      added.push_back(QString::fromStdU16String(lines[i]));
    }
    view_->addItems(added);
    view_->scrollToBottom();
  }
  const int severity = pending_severity_;
  pending_severity_ = 0;
  // Nothing new was reported, so a window the user closed stays hidden.
  if (severity == 0) return;
  if (severity >= ErrorLog::kError ||
      VantrelPrefFile().ReadBool(vantrel_pref::kShowWarningsToo,
                                 vantrel_pref::kShowWarningsDefault)) {
    show();
  }
}

}  // namespace pellam::batch
