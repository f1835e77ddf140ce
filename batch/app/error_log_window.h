// ErrorLogWindow: the window over the error log (ErrorLog). New lines are
// gathered and shown together once the event loop runs (a job run pumps it
// while it waits), so thousands of lines cost the run no more than their
// appending. A line of an error (severity 3 or more) always brings the
// window up; warnings and information do so only while "ShowWarningsToo"
// is set. Closing the window hides it and empties the log.
//
// Threading: the user-interface thread. The log must outlive the window;
// the window is its one listener. Not guaranteed: that the window is in
// front (it never takes the focus from the main window).
#pragma once

#include <QWidget>

class QListWidget;

namespace pellam::batch {

class ErrorLog;

class ErrorLogWindow : public QWidget {
 public:
  ErrorLogWindow(ErrorLog& log, QWidget* owner);
  ~ErrorLogWindow() override;

  // Shows the window (the menu's "Show the error log").
  void ShowLog();
  // The lines the window shows now.
  int shown_lines() const;
  QListWidget* view() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnLog(int severity);
  // Appends the lines not shown yet, then shows the window when asked.
  void Flush();

  ErrorLog& log_;
  QListWidget* view_;
  int pending_severity_ = 0;  // the highest severity not yet shown; 0 for none
  bool flush_posted_ = false;
};

}  // namespace pellam::batch
