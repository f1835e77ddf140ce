/*
 * Builds the settings sheet from its three pages and stops OK while the general page rejects its
 * folder.
 */
#include "batch/app/options_sheet.h"

#include <QMessageBox>

#include "batch/app/error_handling_page.h"
#include "batch/app/general_options_page.h"
#include "batch/app/html_files_page.h"
#include "batch/app/vantrel_texts.h"

namespace pellam::batch {

OptionsSheet::OptionsSheet(QWidget* owner, std::function<void()> hide_error_log)
    : PropertySheet(Text(vantrel_text::kSheetCaption), owner, "Vantrel", "Vantrel") {
  auto general = std::make_unique<GeneralOptionsPage>();
  // Taken before the move: the tab widget will own the page, and BeforeOk still needs it.
  general_ = general.get();
  AddPage(std::move(general));
  AddPage(std::make_unique<HtmlFilesPage>());
  AddPage(std::make_unique<ErrorHandlingPage>(std::move(hide_error_log)));
}

bool OptionsSheet::BeforeOk() {
  if (general_->ValidateFolder()) return true;
  QMessageBox::warning(this, windowTitle(), Text(vantrel_text::kIllegalFolder));
  // Index 0 is the page added first.
  SetActivePage(0);
  return false;
}

}  // namespace pellam::batch
