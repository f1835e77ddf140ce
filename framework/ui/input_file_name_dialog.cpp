/*
 * Runs a small modal prompt for one name: each edit goes through OnEdited, which lets the owner
 * rewrite the text and keeps the OK button in step with the field. OK copies the field into name_
 * before closing, while Cancel leaves name_ empty.
 */
#include "framework/ui/input_file_name_dialog.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "framework/texts/ui_texts.h"

namespace pellam::framework {
namespace {

QString Text(int id) {
  const std::u16string text = UiText(id);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

InputFileNameDialog::InputFileNameDialog(Owner* owner, const QString& title, int max_length,
                                         int mode, QWidget* parent)
    : QDialog(parent), owner_(owner), mode_(mode) {
  setWindowTitle(title);
  edit_ = new QLineEdit(this);
  edit_->setObjectName("1150");
  edit_->setMaxLength(max_length);
  edit_->setMinimumWidth(300);
  ok_ = new QPushButton(Text(ui_text::kButtonOk), this);
  ok_->setObjectName("1");
  ok_->setDefault(true);
  // The field starts empty and no textChanged has fired yet, so OK is disabled by hand here.
  ok_->setEnabled(false);
  auto* cancel = new QPushButton(Text(ui_text::kButtonCancel), this);
  cancel->setObjectName("2");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edit_);
  layout->addLayout(buttons);

  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { OnEdited(text); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (edit_->text().isEmpty()) return;
    name_ = edit_->text();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void InputFileNameDialog::OnEdited(const QString& text) {
  ok_->setEnabled(!text.isEmpty());
  if (text.isEmpty() || !owner_) return;
  QString fixed = text;
  // FixName is asked only when FixNameForMode returns false.
  const bool changed = owner_->FixNameForMode(mode_, fixed) || owner_->FixName(fixed);
  if (!changed || fixed == text) return;
  // Read before setText, which moves the caret to the end; a caret at 5 in a text fixed to 3
  // characters lands at 3.
  const int cursor = edit_->cursorPosition();
  {
    // The owner's own change is not offered to it again.
    QSignalBlocker block(edit_);
    edit_->setText(fixed);
  }
  edit_->setCursorPosition(std::min(cursor, static_cast<int>(fixed.size())));
  // The blocked signal skipped OnEdited, so a text fixed to nothing must disable OK here.
  ok_->setEnabled(!fixed.isEmpty());
}

}  // namespace pellam::framework
