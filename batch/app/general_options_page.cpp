/*
 * Moves values between the page's widgets and VantrelPrefFile: the constructor builds the
 * controls, LoadValues fills them and SaveValues writes them back. The folder is held both in the
 * line edit and in FolderText(), a string shared by all page objects, and the handlers that change
 * one also change the other. SaveValues does not call ValidateFolder, so a caller that wants the
 * folder checked has to do it first.
 */
#include "batch/app/general_options_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <system_error>

#include "batch/app/vantrel_texts.h"
#include "batch/documents/vantrel_pref_file.h"
#include "platform/fs/suite_paths.h"

namespace pellam::batch {

namespace {

// The folder typed or chosen in this run of the program.
std::string& FolderText() {
  // Static, so the text outlives the page object. It starts empty, which makes LoadValues fall
  // back to the default folder.
  static std::string text;
  return text;
}

}  // namespace

std::string GetDefaultOutputFolder() {
  // The size test in the loop keeps the root: "/docs//" becomes "/docs", while "/" stays.
  std::string folder = ShellFolderPath(ShellFolder::kPersonal).string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool IsUsableOutputFolder(const std::string& path) {
  const std::filesystem::path folder(path);
  if (!folder.is_absolute() || folder == folder.root_path()) return false;
  std::error_code error;
  // With the error code passed, a missing or unreadable path gives false instead of an exception.
  return std::filesystem::is_directory(folder, error);
}

GeneralOptionsPage::GeneralOptionsPage() : PropertyPage(Text(vantrel_text::kGeneralPage)) {
  using namespace vantrel_text;
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(Text(kOutputFormatGroup), this);
  auto* group_layout = new QVBoxLayout(group);
  format_ = new QButtonGroup(this);
  // The button ids follow the order of this array and are the numbers stored as the output format:
  // same 0, text 1, workspace 2. Reordering the array would change the meaning of stored settings.
  int id = 0;
  for (int text : {kFormatSame, kFormatText, kFormatWorkspace}) {
    auto* button = new QRadioButton(Text(text), group);
    format_->addButton(button, id++);
    group_layout->addWidget(button);
  }
  layout->addWidget(group);
  start_at_once_ = new QCheckBox(Text(kStartAtOnce), this);
  open_result_ = new QCheckBox(Text(kOpenResult), this);
  save_in_folder_ = new QCheckBox(Text(kSaveInFolder), this);
  for (QCheckBox* box : {start_at_once_, open_result_, save_in_folder_}) layout->addWidget(box);
  folder_ = new QLineEdit(this);
  layout->addWidget(folder_);
  auto* buttons = new QHBoxLayout;
  browse_ = new QPushButton(Text(kBrowseFolder), this);
  default_folder_ = new QPushButton(Text(kDefaultFolder), this);
  buttons->addStretch();
  buttons->addWidget(browse_);
  buttons->addWidget(default_folder_);
  layout->addLayout(buttons);
  layout->addStretch();
  connect(save_in_folder_, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(default_folder_, &QPushButton::clicked, this, [this] {
    FolderText() = GetDefaultOutputFolder();
    folder_->setText(QString::fromStdString(FolderText()));
  });
  // textEdited fires for the user's typing but not for setText, so the browse and default buttons
  // set FolderText() themselves.
  connect(folder_, &QLineEdit::textEdited, this,
          [](const QString& text) { FolderText() = text.toStdString(); });
}

bool GeneralOptionsPage::ValidateFolder() const {
  return !save_in_folder_->isChecked() || IsUsableOutputFolder(folder_->text().toStdString());
}

void GeneralOptionsPage::LoadValues() {
  VantrelPrefFile prefs;
  LoadCheckBox(prefs, vantrel_pref::kStartTranslationInList, start_at_once_, false);
  LoadCheckBox(prefs, vantrel_pref::kLoadAfterDeferredTranslation, open_result_, false);
  LoadCheckBox(prefs, vantrel_pref::kSaveDesignateFolder, save_in_folder_, false);
  std::string stored;
  // A stored folder replaces the run's text; without one that text stays, and the default fills in
  // only when it is empty.
  if (prefs.GetString(vantrel_pref::kSaveTranslationFolder, stored)) FolderText() = stored;
  if (FolderText().empty()) FolderText() = GetDefaultOutputFolder();
  folder_->setText(QString::fromStdString(FolderText()));
  DWORD format = 0;
  (void)prefs.ReadDWORD(vantrel_pref::kOutputFileFormat, format);
  // button() returns null for an id no button has, so a stored 7 leaves the selection as it is.
  if (QAbstractButton* button = format_->button(static_cast<int>(format))) button->setChecked(true);
}

void GeneralOptionsPage::SaveValues() {
  VantrelPrefFile prefs;
  SaveCheckBox(prefs, vantrel_pref::kStartTranslationInList, start_at_once_);
  SaveCheckBox(prefs, vantrel_pref::kLoadAfterDeferredTranslation, open_result_);
  SaveCheckBox(prefs, vantrel_pref::kSaveDesignateFolder, save_in_folder_);
  FolderText() = folder_->text().toStdString();
  Check(prefs.SetString(vantrel_pref::kSaveTranslationFolder, FolderText()),
        vantrel_pref::kSaveTranslationFolder);
  // checkedId() is -1 while no button is checked; skipping the write then keeps the stored number.
  if (format_->checkedId() >= 0)
    Check(prefs.SetDWORD(vantrel_pref::kOutputFileFormat, static_cast<DWORD>(format_->checkedId())),
          vantrel_pref::kOutputFileFormat);
}

void GeneralOptionsPage::UpdateControls() {
  const bool on = save_in_folder_->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(folder_), static_cast<QWidget*>(browse_),
                           static_cast<QWidget*>(default_folder_)})
    control->setEnabled(on);
}

void GeneralOptionsPage::Browse() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, Text(vantrel_text::kSelectOutputFolder), QString::fromStdString(FolderText()));
  if (chosen.isEmpty()) return;
  FolderText() = chosen.toStdString();
  folder_->setText(chosen);
}

}  // namespace pellam::batch
