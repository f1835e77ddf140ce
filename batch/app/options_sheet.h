// OptionsSheet: the batch translator's settings, opened modally from the main
// window's Prefs. Pages in this order: general, HTML files, error handling.
// OK first checks the general page's output folder; a folder that cannot be
// used says so, shows the general page and keeps the sheet open.
//
// Threading: the GUI thread.
#pragma once

#include <functional>

#include "batch/app/property_sheet.h"

namespace pellam::batch {

class GeneralOptionsPage;

class OptionsSheet final : public PropertySheet {
 public:
  // `hide_error_log` hides the error-log window (may be empty).
  OptionsSheet(QWidget* owner, std::function<void()> hide_error_log);

 protected:
  bool BeforeOk() override;

 private:
  GeneralOptionsPage* general_;
};

}  // namespace pellam::batch
