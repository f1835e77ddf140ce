/*
 * Runs a modal dialog of tabbed pages that load on demand and are saved together on OK. Run
 * restores the remembered tab, loads its page and enters the event loop; later tab changes pass
 * through OnPageChanged, which may send the user back. OK writes the loaded pages in one batch,
 * while Cancel stores just the active tab. current_ is the last page accepted, which differs from
 * the tab widget's index while a change is being judged.
 */
#include "batch/app/property_sheet.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "batch/app/property_page.h"
#include "batch/app/vantrel_texts.h"
#include "common/prefs/pref_file.h"
#include "framework/ui/window_placement.h"
#include "platform/registry/user_write_batch.h"

namespace pellam::batch {

namespace {

constexpr int kOwnerGap = 25;  // pixels between the owner's top and the sheet's

class PagePrefs final : public PrefFile {
 public:
  explicit PagePrefs(const std::string& program)
      : PrefFile(kCompanyName, program, "PropertyPage") {}
};

}  // namespace

PropertySheet::PropertySheet(const QString& caption, QWidget* owner, std::string program,
                             std::string settings_name)
    : QDialog(owner), program_(std::move(program)), settings_name_(std::move(settings_name)) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(Text(vantrel_text::kSheetOk), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(Text(vantrel_text::kSheetCancel), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &PropertySheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PropertySheet::reject);
  layout->addWidget(buttons);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnPageChanged(index); });
}

PropertySheet::~PropertySheet() = default;

void PropertySheet::AddPage(std::unique_ptr<PropertyPage> page) {
  const QString caption = page->caption();
  tabs_->addTab(page.release(), caption);  // the tab widget owns it from here
}

int PropertySheet::page_count() const {
  return tabs_->count();
}

int PropertySheet::active_page() const {
  return tabs_->currentIndex();
}

void PropertySheet::SetActivePage(int index) {
  tabs_->setCurrentIndex(index);
}

PropertyPage* PropertySheet::page(int index) const {
  // The cast holds because AddPage adds nothing but PropertyPage objects; an index out of range
  // gives null.
  return static_cast<PropertyPage*>(tabs_->widget(index));
}

int PropertySheet::Run() {
  RestoreActivePage();
  // RestoreActivePage blocks the tab signal, so OnPageChanged has not loaded the restored page; it
  // is loaded here and current_ set to match.
  if (PropertyPage* first = page(active_page())) first->LoadOnce();
  current_ = active_page();
  return exec();
}

void PropertySheet::OnPageChanged(int index) {
  if (index < 0) return;
  if (current_ >= 0 && current_ != index && current_ < page_count() && page(current_)->loaded() &&
      !page(current_)->Validate()) {
    // The tab has already changed when the signal arrives, so a refused change is undone. Signals
    // are blocked to keep the undo from entering this method again.
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(current_);
    return;
  }
  current_ = index;
  PropertyPage* shown = page(index);
  if (shown->loaded())
    shown->UpdateControls();
  else
    shown->LoadOnce();
}

void PropertySheet::accept() {
  if (!BeforeOk()) return;
  // Done before the batch opens, so the tab is remembered even when the settings are not stored.
  SaveActivePage();
  try {
    UserWriteBatch batch;
    // A page not loaded is skipped: its controls never received the stored values and would
    // overwrite them.
    for (int i = 0; i < page_count(); ++i)
      if (page(i)->loaded()) page(i)->SaveValues();
    batch.Commit();
  } catch (const std::exception& error) {
    // The batch went without Commit: nothing of this OK is stored.
    QMessageBox::warning(this, windowTitle(),
                         Text(vantrel_text::kSettingsNotStored) + "\n" + error.what());
    return;
  }
  QDialog::accept();
}

void PropertySheet::reject() {
  SaveActivePage();
  QDialog::reject();
}

void PropertySheet::SaveActivePage() {
  if (settings_name_.empty() || program_.empty()) return;
  PagePrefs prefs(program_);
  (void)prefs.SetDWORD(settings_name_ + "_TotalPages", static_cast<DWORD>(page_count()));
  (void)prefs.SetDWORD(settings_name_ + "_ActivePageIndex", static_cast<DWORD>(active_page()));
}

void PropertySheet::RestoreActivePage() {
  if (settings_name_.empty() || program_.empty()) return;
  PagePrefs prefs(program_);
  DWORD total = 0;
  DWORD index = 0;
  // An index counts only for the same number of pages: one saved with a total of 3 is ignored by a
  // sheet of 2, which keeps its current tab.
  if (!prefs.ReadDWORD(settings_name_ + "_TotalPages", total) ||
      total != static_cast<DWORD>(page_count()))
    return;
  if (!prefs.ReadDWORD(settings_name_ + "_ActivePageIndex", index) || index >= total) return;
  const QSignalBlocker block(tabs_);
  tabs_->setCurrentIndex(static_cast<int>(index));
}

void PropertySheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Placed on the first show only, so showing it again does not move it.
  if (placed_) return;
  placed_ = true;
  PlaceWindow();
}

void PropertySheet::PlaceWindow() {
  const QWidget* owner = parentWidget();
  if (!owner) return;
  const QRect frame = frameGeometry();
  // With the owner's top at 100 the limit is 125: a sheet at 110 moves down to 125, one at 140
  // stays. The screen fit comes last because this move could push the sheet off the bottom.
  const int lowest_top = owner->frameGeometry().top() + kOwnerGap;
  if (frame.height() > 0 && frame.top() < lowest_top) move(frame.left(), lowest_top);
  framework::FitWindowToScreens(*this);
}

}  // namespace pellam::batch
