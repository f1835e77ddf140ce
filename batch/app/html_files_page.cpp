/*
 * Edits a list of file extensions held in extensions_, with list_ as its mirror: row i shows
 * extensions_[i], so each change to the vector is followed by Refill. The text box edits the
 * current row, and CommitEdit puts its text into the vector on Return, when the user moves to
 * another row, before adding and before saving. A commit can reorder the rows, so selections are
 * restored by name through Select. The sgml_ list is not displayed, only carried from LoadLists to
 * SaveValues.
 */
#include "batch/app/html_files_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "batch/app/vantrel_texts.h"
#include "batch/documents/html_prefs_file.h"

namespace pellam::batch {

namespace {

constexpr const char* kPlaceholder = "???";

// Takes a copy, so comparing lists leaves the order of the caller's lists alone.
std::vector<std::string> Sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

}  // namespace

HtmlFilesPage::HtmlFilesPage() : PropertyPage(Text(vantrel_text::kHtmlPage)) {
  using namespace vantrel_text;
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(Text(kHtmlIntro), this), 0, 0, 1, 2);
  list_ = new QListWidget(this);
  layout->addWidget(list_, 1, 0, 4, 1);
  add_ = new QPushButton(Text(kHtmlAdd), this);
  remove_ = new QPushButton(Text(kHtmlDelete), this);
  layout->addWidget(add_, 1, 1);
  layout->addWidget(remove_, 2, 1);
  auto* label = new QLabel(Text(kHtmlExtension), this);
  edit_ = new QLineEdit(this);
  label->setBuddy(edit_);
  layout->addWidget(label, 5, 0, 1, 2);
  layout->addWidget(edit_, 6, 0);
  factory_ = new QPushButton(Text(kHtmlFactory), this);
  layout->addWidget(factory_, 6, 1);
  // The signal gives only the new row, so the lambda remembers the old one. It stores the new row
  // before the call because the handler may refill and reselect, and the row numbers from those
  // nested signals must be the ones that remain.
  connect(list_, &QListWidget::currentRowChanged, this, [this, previous = -1](int current) mutable {
    const int left = previous;
    previous = current;
    OnCurrentRowChanged(current, left);
  });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { CommitEdit(list_->currentRow()); });
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(remove_, &QPushButton::clicked, this, [this] { Delete(); });
  connect(factory_, &QPushButton::clicked, this, [this] { RestoreFactoryLists(); });
}

std::vector<std::string> HtmlFilesPage::Extensions() const {
  return extensions_;
}

void HtmlFilesPage::LoadValues() {
  LoadLists(false);
}

void HtmlFilesPage::LoadLists(bool factory) {
  ExtensionLists lists = HtmlPrefsFile().ReadExtensionLists(factory);
  extensions_.clear();
  // Adding one by one sets up the order and uniqueness that the binary search in AddExtension
  // relies on.
  for (const std::string& extension : lists.html) AddExtension(extension);
  sgml_ = std::move(lists.sgml);
  Refill();
}

void HtmlFilesPage::AddExtension(const std::string& extension) {
  if (extension.empty()) return;
  // The placeholder sorts first; the rest in byte order, each once.
  const auto first =
      extensions_.begin() + ((!extensions_.empty() && extensions_[0] == kPlaceholder) ? 1 : 0);
  // When first is not begin(), the placeholder is already there, so a second one is not added.
  if (extension == kPlaceholder) {
    if (first == extensions_.begin()) extensions_.insert(extensions_.begin(), extension);
    return;
  }
  const auto at = std::lower_bound(first, extensions_.end(), extension);
  if (at == extensions_.end() || *at != extension) extensions_.insert(at, extension);
}

void HtmlFilesPage::Refill() {
  // Clearing and selecting emit row changes; the flag keeps OnCurrentRowChanged from committing
  // the text box in the middle of a rebuild.
  refilling_ = true;
  list_->clear();
  for (const std::string& extension : extensions_)
    list_->addItem(QStringLiteral(".%1    (html)").arg(QString::fromStdString(extension)));
  list_->setCurrentRow(-1);
  refilling_ = false;
}

void HtmlFilesPage::Select(const std::string& extension) {
  const auto at = std::find(extensions_.begin(), extensions_.end(), extension);
  refilling_ = true;
  // A name not in the list, such as an empty one, clears the selection. The text box is left to
  // UpdateControls.
  list_->setCurrentRow(at == extensions_.end() ? -1 : static_cast<int>(at - extensions_.begin()));
  refilling_ = false;
}

void HtmlFilesPage::CommitEdit(int row) {
  if (row < 0 || row >= static_cast<int>(extensions_.size())) return;
  const std::string text = edit_->text().trimmed().toStdString();
  // An empty text, one with a dot, or the placeholder itself keeps the line.
  if (text.empty() || text.find('.') != std::string::npos || text == kPlaceholder) return;
  extensions_.erase(extensions_.begin() + row);
  std::erase(extensions_, std::string(kPlaceholder));
  AddExtension(text);
  Refill();
  Select(text);
}

void HtmlFilesPage::OnCurrentRowChanged(int current, int previous) {
  if (refilling_) return;
  if (previous >= 0 && previous < static_cast<int>(extensions_.size())) {
    // The line the user moves to, found again by name after the commit.
    const std::string target =
        current >= 0 && current < static_cast<int>(extensions_.size()) ? extensions_[current] : "";
    // For example, with "asp", "htm", "xml", changing row 0 to "zml" and clicking row 1 gives
    // "htm", "xml", "zml", so the target "htm" is now row 0.
    CommitEdit(previous);
    Select(target);
  }
  // Has to follow the commit, since it overwrites the text box that CommitEdit reads.
  UpdateControls();
}

void HtmlFilesPage::Add() {
  // Runs before the placeholder is added because a successful commit removes it.
  CommitEdit(list_->currentRow());
  AddExtension(kPlaceholder);
  Refill();
  Select(kPlaceholder);
  UpdateControls();
  edit_->setFocus();
  edit_->selectAll();
}

void HtmlFilesPage::Delete() {
  const int row = list_->currentRow();
  if (row < 0) return;
  extensions_.erase(extensions_.begin() + row);
  Refill();
  UpdateControls();
}

std::vector<std::string> HtmlFilesPage::StoredHtml() const {
  std::vector<std::string> html = extensions_;
  std::erase(html, std::string(kPlaceholder));
  return html;
}

void HtmlFilesPage::RestoreFactoryLists() {
  const ExtensionLists factory = HtmlPrefsFile::GetFactoryExtensionLists();
  // Order does not count here; when both lists already match, no question is asked.
  if (Sorted(StoredHtml()) == Sorted(factory.html) && Sorted(sgml_) == Sorted(factory.sgml)) return;
  if (QMessageBox::question(this, window()->windowTitle(),
                            Text(vantrel_text::kHtmlFactoryQuestion)) != QMessageBox::Yes)
    return;
  LoadLists(true);
  UpdateControls();
}

void HtmlFilesPage::SaveValues() {
  // Takes in text typed without Return.
  CommitEdit(list_->currentRow());
  Check(HtmlPrefsFile().WriteExtensionLists(ExtensionLists{StoredHtml(), sgml_}),
        "HTML extensions");
}

void HtmlFilesPage::UpdateControls() {
  const int row = list_->currentRow();
  const bool selected = row >= 0 && row < static_cast<int>(extensions_.size());
  remove_->setEnabled(selected);
  edit_->setEnabled(selected);
  edit_->setText(selected ? QString::fromStdString(extensions_[row]) : QString());
}

}  // namespace pellam::batch
