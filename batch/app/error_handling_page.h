// ErrorHandlingPage: what a failed translation writes
// ("CreatePartialOutputFileOnErrors", "AppendErrorTextToOutputFile") and
// whether warnings show in the error log ("ShowWarningsToo"), each default 1
// and written when missing as the page loads. Turning warnings off on OK hides
// the error-log window (turning them on shows nothing by itself).
//
// Threading: the GUI thread.
#pragma once

#include <functional>

#include "batch/app/property_page.h"

class QCheckBox;

namespace pellam::batch {

class ErrorHandlingPage final : public PropertyPage {
 public:
  // `hide_error_log` may be empty (no window to hide).
  explicit ErrorHandlingPage(std::function<void()> hide_error_log);

  void LoadValues() override;
  void SaveValues() override;
  void UpdateControls() override;

  QCheckBox* write_partial() const { return write_partial_; }
  QCheckBox* append_errors() const { return append_errors_; }
  QCheckBox* show_warnings() const { return show_warnings_; }

 private:
  std::function<void()> hide_error_log_;
  QCheckBox* write_partial_;
  QCheckBox* append_errors_;
  QCheckBox* show_warnings_;
};

}  // namespace pellam::batch
