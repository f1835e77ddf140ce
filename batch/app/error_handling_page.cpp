/*
 * Ties three check boxes to the preference file, opening it anew for each load and each save. The
 * first box controls whether the second can be used, and saving also compares the warnings box
 * with the stored value to decide whether the log window must go.
 */
#include "batch/app/error_handling_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "batch/app/vantrel_texts.h"
#include "batch/documents/vantrel_pref_file.h"

namespace pellam::batch {

ErrorHandlingPage::ErrorHandlingPage(std::function<void()> hide_error_log)
    : PropertyPage(Text(vantrel_text::kErrorPage)), hide_error_log_(std::move(hide_error_log)) {
  using namespace vantrel_text;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Text(kOnErrors), this));
  write_partial_ = new QCheckBox(Text(kWritePartial), this);
  append_errors_ = new QCheckBox(Text(kAppendErrors), this);
  layout->addWidget(write_partial_);
  layout->addWidget(append_errors_);
  layout->addWidget(new QLabel(Text(kErrorsShown), this));
  show_warnings_ = new QCheckBox(Text(kShowWarnings), this);
  layout->addWidget(show_warnings_);
  layout->addStretch();
  // Keeps the dependent box in step with each change of the first, whether by the user or by
  // loading.
  connect(write_partial_, &QCheckBox::toggled, this, [this] { UpdateControls(); });
}

void ErrorHandlingPage::LoadValues() {
  VantrelPrefFile prefs;
  LoadCheckBox(prefs, vantrel_pref::kCreatePartialOutputOnErrors, write_partial_,
               vantrel_pref::kCreatePartialOutputDefault);
  LoadCheckBox(prefs, vantrel_pref::kAppendErrorTextToOutput, append_errors_,
               vantrel_pref::kAppendErrorTextDefault);
  LoadCheckBox(prefs, vantrel_pref::kShowWarningsToo, show_warnings_,
               vantrel_pref::kShowWarningsDefault);
}

void ErrorHandlingPage::SaveValues() {
  VantrelPrefFile prefs;
  SaveCheckBox(prefs, vantrel_pref::kCreatePartialOutputOnErrors, write_partial_);
  SaveCheckBox(prefs, vantrel_pref::kAppendErrorTextToOutput, append_errors_);
  DWORD stored = 1;
  // The old value must be read before SaveCheckBox overwrites it.
  const bool had = prefs.ReadDWORD(vantrel_pref::kShowWarningsToo, stored);
  SaveCheckBox(prefs, vantrel_pref::kShowWarningsToo, show_warnings_);
  // Hides the log only on a change from on to off. A missing value counts as on, while a stored 0
  // with a cleared box does nothing.
  if (!show_warnings_->isChecked() && (!had || stored != 0) && hide_error_log_) hide_error_log_();
}

void ErrorHandlingPage::UpdateControls() {
  // Only the enabled state changes, so the second box keeps its tick while greyed.
  append_errors_->setEnabled(write_partial_->isChecked());
}

}  // namespace pellam::batch
