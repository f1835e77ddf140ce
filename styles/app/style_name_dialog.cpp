/*
 * Asks for a style name, either for a new style based on a template or for renaming an existing
 * one. Each constructor makes its form and edit_, then calls Build, which adds the buttons and
 * connects the signals. Every edit passes through UpdateOk, and OK goes to OnOk, which asks the
 * owner whether the name is free before storing it and closing.
 */
#include "styles/app/style_name_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "framework/ui/alert_dialog.h"
#include "framework/ui/option_chooser_button_support_templates.h"
#include "platform/text/utf.h"
#include "styles/app/dialog_buttons.h"
#include "styles/app/qt_text.h"
#include "styles/app/style_model.h"

namespace pellam::styles {
namespace {

constexpr int kNameAlert = 302;

}  // namespace

// "English to Japanese" gives "E to J". An empty pair gives just " to ", and one without " to "
// gives its first byte followed by " to ".
std::string PairInitials(std::string_view pair) {
  std::string initials;
  if (!pair.empty()) initials += pair.front();
  initials += " to ";
  const std::size_t to = pair.find(" to ");
  // The second test keeps the index in range for a pair that ends right after " to ".
  if (to != std::string_view::npos && to + 4 < pair.size()) initials += pair[to + 4];
  return initials;
}

StyleNameDialog::StyleNameDialog(Owner* owner, QWidget* parent, int ui_index, std::string_view pair,
                                 std::string_view source,
                                 const std::filesystem::path& template_folder,
                                 std::u16string_view pattern)
    : QDialog(parent), owner_(owner), ui_index_(ui_index), pair_(pair), source_(source) {
  setObjectName(QStringLiteral("215"));
  source_button_ = new framework::OptionChooserButtonSupportTemplates(this);
  source_button_->setObjectName(QStringLiteral("1114"));
  source_button_->setMinimumSize(200, 22);
  source_button_->LoadTemplates(template_folder, pattern);
  source_button_->SetOwner(this, true);
  auto* top = new QWidget(this);
  auto* form = new QFormLayout(top);
  form->setContentsMargins(0, 0, 0, 0);
  edit_ = new QLineEdit(top);
  form->addRow(Texts(ui_index, "&Name:", "名前(&N):"), edit_);
  form->addRow(Texts(ui_index, "&Based on:", "元にする翻訳スタイル(&B):"), source_button_);
  // edit_ must exist by now, because Build sets its limits and connects to it.
  Build(QString::fromStdString(PairInitials(pair)) + ' ' +
            Texts(ui_index, "New Style", "翻訳スタイルの新規作成"),
        top);
  edit_->setObjectName(QStringLiteral("1110"));
}

StyleNameDialog::StyleNameDialog(Owner* owner, QWidget* parent, int ui_index,
                                 std::string_view renamed_id, std::string_view old_name,
                                 std::int64_t saved_time)
    : QDialog(parent),
      owner_(owner),
      ui_index_(ui_index),
      renamed_id_(renamed_id),
      old_name_(QString::fromUtf8(old_name.data(), static_cast<qsizetype>(old_name.size()))),
      renaming_(true) {
  // The saved time picks the form: zero means there is none to show, and the "Saved:" row is left
  // out below.
  setObjectName(saved_time != 0 ? QStringLiteral("101") : QStringLiteral("102"));
  auto* top = new QWidget(this);
  auto* form = new QFormLayout(top);
  form->setContentsMargins(0, 0, 0, 0);
  auto* old_label = new QLabel(old_name_, top);
  old_label->setObjectName(QStringLiteral("1004"));
  form->addRow(Texts(ui_index, "Current name:", "現在の名前:"), old_label);
  if (saved_time != 0) {
    auto* time = new QLabel(QString::fromStdString(FileTimeText(saved_time)), top);
    time->setObjectName(QStringLiteral("1005"));
    form->addRow(Texts(ui_index, "Saved:", "保存日時:"), time);
  }
  edit_ = new QLineEdit(top);
  form->addRow(Texts(ui_index, "&New name:", "新しい名前(&N):"), edit_);
  Build(Texts(ui_index, "Rename Translation Style", "新しい翻訳スタイル名の入力"), top);
  edit_->setObjectName(QStringLiteral("1006"));
  // Set after Build, so the length limit applies and the change reaches UpdateOk, which keeps OK
  // disabled while the text equals the old name.
  edit_->setText(old_name_);
  edit_->selectAll();
  // An empty old name changes no text and sends no signal, so the state is set here explicitly.
  UpdateOk();
}

StyleNameDialog::~StyleNameDialog() = default;

void StyleNameDialog::Build(const QString& caption, QWidget* top) {
  setWindowTitle(caption);
  edit_->setMaxLength(kMaxNameLength);
  edit_->setMinimumWidth(260);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(top);
  ok_ = AddOkCancelButtons(this, layout);
  // The field starts empty in both forms, and an empty name is not accepted.
  ok_->setEnabled(false);
  connect(edit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  edit_->setFocus();
}

void StyleNameDialog::UpdateOk() {
  const QString text = edit_->text();
  // The comparison is exact, so changing "Letter" to "letter" counts as a new name. Spaces count
  // as text. For a new style only emptiness matters.
  ok_->setEnabled(!text.isEmpty() && !(renaming_ && text == old_name_));
}

void StyleNameDialog::OnOk() {
  // Reuses the rule of UpdateOk through the button's state, so an empty or unchanged name goes no
  // further.
  if (!ok_->isEnabled()) return;
  const std::string name = edit_->text().toStdString();
  std::u16string message;
  // Without an owner the name is taken unchecked. renamed_id_ is empty when a new style is being
  // made.
  if (owner_ && !owner_->IsStyleNameUnique(name, renamed_id_, message)) {
    framework::ShowAlertDialog(kNameAlert, this, message, {});
    // The dialog stays open with the typed text, and name_ keeps its former value.
    return;
  }
  // Stored before accept, which ends the dialog, so the name is ready once the caller continues.
  name_ = name;
  accept();
}

}  // namespace pellam::styles
