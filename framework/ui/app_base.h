// AppBase: the application of every program with windows. It registers the
// storage interfaces (style records travel to the engines as streams).
// Run() does what these programs do alike:
//   - "-RegServer" / "-UnregServer" (whole arguments) write or remove the
//     program's class entries and end the run;
//   - the user-interface thread becomes a single-threaded apartment that
//     serves the program's class objects under the program's bus name; when
//     another process holds that name, this start hands its command line
//     (the other arguments, joined by "|") to the running instance, which
//     comes forward, and ends;
//   - the UI language is loaded from the common preferences and the locale;
//   - StartApplication (the program's own start) runs, then the event loop,
//     until the last lock of the server module goes (AppServerModule::Unlock)
//     or the program quits; OnExitApplication runs before the module stops.
//     A start by COM that is never asked for an object ends after the
//     start-up limit (two minutes unless set), as a local server does.
// While the loop runs, an exception escaping an event handler is shown as
// its alert (ExceptionAlertFor) and the loop goes on; idle processing
// (IdleOwner) runs whenever the loop is about to wait, again at once while an
// idler wants more, and the idle timer wakes the loop once a period.
// A handler that waits serves incoming calls meanwhile (an apartment wait, a
// modal dialog's loop): work that would pull an object from under it, such
// as a client's Quit destroying the window, goes through RunWhenUnwound.
//
// Threading: the user-interface thread. Not guaranteed: idle processing runs
// between two events that arrive together.
#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "framework/app/app_server_module.h"
#include "framework/app/application_info.h"
#include "framework/app/idle_owner.h"

namespace pellam::framework {

class AppBase : public QApplication, public IdleOwner {
 public:
  AppBase(int& argc, char** argv, ApplicationInfo info, std::vector<LocalServerClass> classes);
  ~AppBase() override;

  // The whole run; the program's exit status.
  int Run();

  bool notify(QObject* receiver, QEvent* event) override;

  // Starts (or stops) a timer that wakes the loop once a period, so that
  // idle processing runs while the user does nothing. Nothing when already so.
  void SetIdleTimer(bool on, int period_ms);
  bool IsIdleTimerOn() const { return idle_timer_.isActive(); }

  AppServerModule& module() { return module_; }
  // Call before Run.
  void SetStartupLimit(std::chrono::milliseconds limit) { startup_limit_ = limit; }
  // Started by COM ("-Embedding" or "-Automation"): no window until asked.
  bool IsEmbedding() const;
  // The arguments that are not switches, joined by "|"; relative names of
  // existing files and folders made absolute.
  std::u16string CommandLineText() const;
  // Opens the program's help pages (ApplicationInfo::GetHelpPage beside the
  // program) in the desktop's browser; false when that fails.
  bool ShowHelp() const;
  // Runs `work` from the loop once no event handler and no idle round is
  // running, in the order asked: never inside the handler whose wait served
  // the call that asked. Work still waiting when the run ends is dropped.
  void RunWhenUnwound(std::function<void()> work);

 protected:
  // The program's own start; false ends the run.
  virtual bool StartApplication() = 0;
  virtual int OnExitApplication() { return 0; }
  // Shows the alert for an exception caught by the loop.
  virtual void ReportException(std::exception_ptr exception);

 private:
  void RunIdle();
  // Counts a running handler or idle round; the last one to return posts
  // the work RunWhenUnwound holds.
  class HandlerScope;
  void PostUnwoundWork();
  void RunUnwoundWork();

  int argc_;
  char** argv_;
  AppServerModule module_;
  QTimer idle_again_;
  QTimer idle_timer_;
  std::chrono::milliseconds startup_limit_ = std::chrono::minutes(2);
  int handlers_running_ = 0;
  std::deque<std::function<void()>> unwound_work_;
  bool unwound_posted_ = false;
};

}  // namespace pellam::framework
