/*
 * Builds the whole About box in its constructor: an icon beside two lines of text, with an OK
 * button below. The product's name comes from the machine's registry, the program's name from the
 * caller and the version from a compile-time macro.
 */
#include "styles/app/about_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/paths/user_data_paths.h"
#include "framework/texts/ui_texts.h"
#include "platform/registry/reg_key.h"

namespace pellam::styles {
namespace {

// The product's name as the installation recorded it.
QString ProductName() {
  // A key that does not open, a missing value and an empty one all fall through to the built-in
  // name.
  if (auto key = RegKey::Open(HKEY_LOCAL_MACHINE, kProductInfoKey, KEY_READ)) {
    if (auto name = key->ReadString(u"ProductName"); name && !name->empty()) {
      return QString::fromUtf16(name->data(), static_cast<qsizetype>(name->size()));
    }
  }
  return QStringLiteral("Pellam");
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent, int ui_index, const QString& program_name)
    : QDialog(parent) {
  setObjectName(QStringLiteral("100"));
  setWindowTitle(QString::fromUtf8(ui_index == 0 ? "About" : "バージョン情報"));
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("1001"));
  // Without an application icon the style's information icon stands in, so the label is not left
  // blank.
  icon->setPixmap(QApplication::windowIcon().isNull()
                      ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32)
                      : QApplication::windowIcon().pixmap(32, 32));
  auto* product = new QLabel(ProductName(), this);
  product->setObjectName(QStringLiteral("1002"));
  // The literals around PELLAM_VERSION are joined at compile time, so the macro has to be a string
  // literal.
  auto* program = new QLabel(program_name + " (" PELLAM_VERSION ")", this);
  program->setObjectName(QStringLiteral("1003"));
  const std::u16string ok_text = framework::UiText(framework::ui_text::kButtonOk);
  auto* ok = new QPushButton(
      QString::fromUtf16(ok_text.data(), static_cast<qsizetype>(ok_text.size())), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(product);
  texts->addWidget(program);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
}

}  // namespace pellam::styles
