// The window side of a wait for a helper program (an installer, the Adobe
// helper, Ichitaro): the document's waits ask KeepWaiting about every 50 ms;
// after a moment a small dialog says what is awaited and offers Cancel, and
// the user-interface events are handled meanwhile, so the windows repaint
// and the wait can be cancelled. The dialog goes when the command ends
// (Finish).
//
// The user-interface thread. Not guaranteed: events other than the
// dialog's reach the windows while it shows (it is application-modal).
#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QProgressDialog>

namespace pellam::addins {

class HelperWait {
 public:
  HelperWait() = default;
  ~HelperWait();
  HelperWait(const HelperWait&) = delete;
  HelperWait& operator=(const HelperWait&) = delete;

  // False once the user cancelled this wait.
  bool KeepWaiting();
  // The wait is over: the dialog goes and the next wait starts afresh.
  void Finish();
  // The dialog, once it shows; null before.
  QProgressDialog* dialog() const { return dialog_.get(); }

 private:
  bool waiting_ = false;
  QElapsedTimer started_;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace pellam::addins
