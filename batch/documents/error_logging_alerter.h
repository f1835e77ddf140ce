// ErrorLoggingAlerter: the error sink handed to the engines. Each report
// the program's preferences let through (information only when asked for,
// warnings unless switched off, never the engine's "cancelled by the user"
// warning, errors always) becomes one line of the error log in the UI
// language.
//
// A single-threaded object of the run's thread: the engines' reports are
// served there while the run waits. The log must outlive the alerter's use
// (the run detaches it before the log goes; an engine object may keep the
// alerter for the next job, which attaches its own log). LogError always
// answers S_OK.
#pragma once

#include "batch/documents/run_window.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::batch {

class ErrorLoggingAlerter final
    : public ComObject<ErrorLoggingAlerter, DispatchImpl<ITranslationError>> {
 public:
  explicit ErrorLoggingAlerter(ErrorLog* log) : log_(log) {}

  HRESULT LogError(LONG severity, LONG code, VARIANT arg1, VARIANT arg2, VARIANT arg3, VARIANT arg4,
                   BSTR summary) override;
  // Later reports go to `log` (null: they are dropped).
  void Attach(ErrorLog* log) { log_ = log; }
  void Detach() { log_ = nullptr; }

  // Whether a report of `severity` and `code` is logged.
  static bool ShouldLog(long severity, long code);

 private:
  ErrorLog* log_;
};

}  // namespace pellam::batch
