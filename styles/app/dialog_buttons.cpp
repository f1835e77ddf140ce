/*
 * Builds a row of OK and Cancel buttons and appends it to a dialog's layout, so that dialogs using
 * it share the same order and object names.
 */
#include "styles/app/dialog_buttons.h"

#include "framework/texts/ui_texts.h"

namespace pellam::styles {
namespace {

QString Text(int id) {
  const std::u16string text = framework::UiText(id);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QPushButton* AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout) {
  auto* ok = new QPushButton(Text(framework::ui_text::kButtonOk), dialog);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(Text(framework::ui_text::kButtonCancel), dialog);
  cancel->setObjectName(QStringLiteral("2"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The row has no parent until addLayout hands it to `layout`, which then owns it; the buttons
  // belong to the dialog.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  return ok;
}

}  // namespace pellam::styles
