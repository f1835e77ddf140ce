// RunWindow: what a job run asks of the main window: the settings of the
// job's list item, its states, the progress, the user's stop and quit
// requests, and the error log. The program's dialog implements it; the
// command-line tool and the tests implement it without windows.
//
// Called on the run's thread only. IsStopRequested and IsQuitRequested are
// where a window processes its own events while a job waits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "batch/documents/document_kind.h"

namespace pellam::batch {

enum class ItemState { kTranslating, kTranslated, kCanceled, kFailed };

// The lines of the error log, oldest first; the window shows them. A line
// carries no severity; the listener hears each line's (as the engines
// grade them: 1 information, 2 warning, 3 error, 4 fatal).
class ErrorLog {
 public:
  static constexpr int kError = 3;
  // Called after each AddLine with its severity, and after Clear with 0.
  using Listener = std::function<void(int severity)>;

  void AddLine(std::u16string line, int severity = kError) {
    lines_.push_back(std::move(line));
    if (listener_) listener_(severity);
  }
  void Clear() {
    lines_.clear();
    if (listener_) listener_(0);
  }
  const std::vector<std::u16string>& lines() const { return lines_; }
  // One listener; an empty one stops the calls.
  void SetListener(Listener listener) { listener_ = std::move(listener); }

 private:
  std::vector<std::u16string> lines_;
  Listener listener_;
};

struct ItemSettings {
  std::string language_pair;  // "Japanese to ChineseT"; empty keeps the current engine
  std::string style;          // the style's display name; empty is the default style
  OutputFormatChoice output = OutputFormatChoice::kSameFormat;
};

class RunWindow {
 public:
  virtual ~RunWindow() = default;

  virtual ItemSettings GetItemSettings(int item_id) = 0;
  virtual void MarkItem(int item_id, ItemState state) = 0;
  // `processed` of `total` characters (bytes for files) of the running job.
  virtual void ReportProgress(long long processed, long long total) = 0;
  virtual bool IsStopRequested() = 0;
  virtual bool IsQuitRequested() = 0;
  virtual void ClearStopRequest() = 0;
  virtual ErrorLog& error_log() = 0;
};

}  // namespace pellam::batch
