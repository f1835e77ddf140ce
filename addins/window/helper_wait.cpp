/*
 * Keeps the interface alive during a wait: the first KeepWaiting call starts the clock, later
 * calls show the dialog once 700 ms have passed, and Finish resets both.
 */
#include "addins/window/helper_wait.h"

#include <QApplication>

namespace pellam::addins {
namespace {

// A helper that ends sooner shows no dialog.
constexpr qint64 kShowAfterMs = 700;

}  // namespace

HelperWait::~HelperWait() = default;

bool HelperWait::KeepWaiting() {
  if (!waiting_) {
    waiting_ = true;
    started_.start();
  }
  if (!dialog_ && started_.elapsed() >= kShowAfterMs) {
    // Equal limits of 0 make the bar a busy indicator without a percentage.
    dialog_ = std::make_unique<QProgressDialog>(
        QString::fromUtf8("プログラムの終了を待っています..."), QString::fromUtf8("キャンセル"), 0,
        0, QApplication::activeWindow());
    dialog_->setWindowTitle(QString::fromUtf8("アドイン設定"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->show();
  }
  QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Before the dialog exists there is nothing to cancel.
  return !(dialog_ && dialog_->wasCanceled());
}

void HelperWait::Finish() {
  waiting_ = false;
  dialog_.reset();
}

}  // namespace pellam::addins
