/*
 * Asks whether an import replaces existing data or goes under a new name, and lets the dialog
 * close only on a usable answer. The radio buttons and the name box feed OnChoiceChanged and
 * OnTextChanged, which keep the OK button in step with the input. accept makes the final check
 * against the rules, and the caller then reads overwrite() and new_name().
 */
#include "styles/app/overwrite_or_new_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "framework/ui/alert_dialog.h"
#include "styles/app/dialog_buttons.h"
#include "styles/app/qt_text.h"
#include "styles/app/user_data_kinds.h"

namespace pellam::styles {
namespace {

constexpr int kMessageAlert = 302;

}  // namespace

OverwriteOrNewDialog::OverwriteOrNewDialog(QWidget* parent, int ui_index, LONG kind,
                                           const QString& display_name, NewNameRules* rules)
    : QDialog(parent), ui_index_(ui_index), kind_(kind), rules_(rules) {
  setObjectName(QStringLiteral("103"));
  setWindowTitle(Texts(ui_index, "Import Translation Style", "翻訳スタイルのインポート"));
  auto* file = new QLabel(Q(UserDataKindName(kind, ui_index)) + Texts(ui_index, "[ ", "［ ") +
                              display_name + Texts(ui_index, " ]", " ］"),
                          this);
  file->setObjectName(QStringLiteral("1007"));
  auto* question =
      new QLabel(Texts(ui_index, "Data of the same name exists already.\n\nChoose what to do:",
                       "既に同じ名前のデータが存在しています。\n\n◆処理を選択してください。"),
                 this);
  overwrite_ = new QRadioButton(
      Texts(ui_index, "&Overwrite the existing data", "現在のデータに上書きする"), this);
  overwrite_->setObjectName(QStringLiteral("1009"));
  overwrite_->setChecked(true);
  rename_ =
      new QRadioButton(Texts(ui_index, "Save under a &new name", "新しい名前で保存する"), this);
  rename_->setObjectName(QStringLiteral("1010"));
  // Without rules the rename button stays disabled, so the paths that need a new name cannot be
  // chosen by the user.
  rename_->setEnabled(rules_ != nullptr);
  auto* name_label = new QLabel(Texts(ui_index, "New name:", "新しい名前"), this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("1008"));
  // The signals are connected further down, so the state that goes with the checked overwrite
  // button is set by hand here.
  name_->setEnabled(false);
  if (rules_) {
    // A limit of zero or less leaves the line edit's built-in maximum in force.
    if (const int limit = rules_->GetNewNameLimit(kind_); limit > 0) name_->setMaxLength(limit);
  }

  auto* layout = new QVBoxLayout(this);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{file, question, overwrite_, rename_, name_label, name_}) {
    layout->addWidget(widget);
  }
  ok_ = AddOkCancelButtons(this, layout);
  connect(ok_, &QPushButton::clicked, this, &OverwriteOrNewDialog::accept);
  // One connection is enough: the two buttons share a parent and exclude each other, so choosing
  // either one toggles overwrite_.
  connect(overwrite_, &QRadioButton::toggled, this, [this] { OnChoiceChanged(); });
  connect(name_, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
  if (parent) {
    // The size must be settled before the move, which centres by it. With the parent's centre at
    // (500, 400) and a dialog of 300 by 200, rect().center() is (149, 99) and the dialog moves to
    // (351, 301).
    adjustSize();
    move(parent->frameGeometry().center() - rect().center());
  }
}

// Overwriting needs no name, so OK is enabled even if the box is empty. Switching to a new name
// ends in OnTextChanged, which sets OK from whatever text the box already holds.
void OverwriteOrNewDialog::OnChoiceChanged() {
  if (overwrite_->isChecked()) {
    name_->setEnabled(false);
    ok_->setEnabled(true);
    return;
  }
  name_->setEnabled(true);
  name_->setFocus();
  OnTextChanged();
}

void OverwriteOrNewDialog::OnTextChanged() {
  if (!rename_->isChecked()) return;
  const QString text = name_->text();
  ok_->setEnabled(!text.isEmpty());
  if (text.isEmpty() || !rules_) return;
  std::u16string name = ToU16(text);
  // Works on a copy of the text; on false the box is left untouched.
  if (!rules_->NormalizeNewName(kind_, name)) return;
  // The typed text in the engine's form, the selection kept.
  const int start = name_->selectionStart();
  const int length = name_->selectionLength();
  const int cursor = name_->cursorPosition();
  // Without the blocker setText would emit textChanged and enter this method again. Setting the
  // text also drops the selection and moves the cursor, which is why both were read beforehand.
  const QSignalBlocker blocker(name_);
  name_->setText(Q(name));
  if (length > 0) {
    name_->setSelection(start, length);
  } else {
    name_->setCursorPosition(cursor);
  }
}

// Repeats the empty-name test because accept can be called without the OK button. Returning before
// QDialog::accept is what keeps the dialog open; the overwrite choice skips all checks.
void OverwriteOrNewDialog::accept() {
  if (rename_->isChecked()) {
    if (name_->text().isEmpty() || !rules_) return;
    std::u16string error;
    if (!rules_->CheckNewName(kind_, ToU16(name_->text()), error)) {
      framework::ShowAlertDialog(kMessageAlert, parentWidget(), error, {});
      return;
    }
  }
  QDialog::accept();
}

}  // namespace pellam::styles
