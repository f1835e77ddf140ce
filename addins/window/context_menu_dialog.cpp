/*
 * Shows the control's entries as a list with ticks and writes the choices back on OK. Clicks
 * arrive by signal and the space bar through the event filter, and both end in ToggleSelected.
 * Until accept runs, the ticks live in the list items alone. List row and entry index must stay
 * equal, as accept pairs them by position.
 */
#include "addins/window/context_menu_dialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace pellam::addins {
namespace {

// Index 0 goes with Language value 1, hence the i + 1 in the constructor.
constexpr const char* kLanguageNames[] = {"日本語", "英語", "スペイン語"};

}  // namespace

ContextMenuDialog::ContextMenuDialog(ContextMenuControl& control, QWidget* parent)
    : QDialog(parent), control_(control) {
  setWindowTitle(QString::fromUtf8("ＩＥコンテキストメニューのカスタマイズ"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  for (const ContextMenuEntry& entry : control_.entries()) {
    // Giving list_ as parent appends the item and hands over its ownership, which keeps the rows
    // in entry order.
    auto* item = new QListWidgetItem(
        QString::fromStdString(ContextMenuControl::NameIn(entry, control_.language())), list_);
    // The tick is the dialog's own, swapped by a click or the space bar.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(entry.enabled ? Qt::Checked : Qt::Unchecked);
  }
  // Measured after the loop, since the hint depends on the items present.
  list_->setMinimumWidth(list_->sizeHintForColumn(0) + 40);
  list_->installEventFilter(this);
  connect(list_, &QListWidget::itemClicked, this, [this] { ToggleSelected(); });
  layout->addWidget(list_);

  auto* label = new QLabel(QString::fromUtf8("表示言語"), this);
  language_ = new QComboBox(this);
  for (int i = 0; i < 3; ++i) {
    const auto language = static_cast<ContextMenuControl::Language>(i + 1);
    if (control_.Available(language)) {
      language_->addItem(QString::fromUtf8(kLanguageNames[i]), i + 1);
    }
  }
  // findData gives -1 when the current language was not added. The combo box then has no
  // selection, and accept leaves the language unchanged.
  language_->setCurrentIndex(language_->findData(static_cast<int>(control_.language())));
  label->hide();
  language_->hide();
  layout->addWidget(label);
  layout->addWidget(language_);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QDialogButtonBox::Ok);
  buttons->addButton(QString::fromUtf8("キャンセル"), QDialogButtonBox::RejectRole);
  // accept is virtual, so naming the base's slot still runs the override below.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Without a current row the space bar would do nothing until an entry was chosen.
  if (list_->count() > 0) list_->setCurrentRow(0);
  list_->setFocus();
}

void ContextMenuDialog::ToggleSelected() {
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool ContextMenuDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    ToggleSelected();
    // Stops the key here, so the list doesn't also act on it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ContextMenuDialog::accept() {
  const QVariant language = language_->currentData();
  if (language.isValid()) {
    control_.set_language(static_cast<ContextMenuControl::Language>(language.toInt()));
  }
  auto& entries = control_.entries();
  // Bounded by both counts, so neither the list nor the vector is read past its end.
  for (int i = 0; i < list_->count() && i < static_cast<int>(entries.size()); ++i) {
    entries[i].enabled = list_->item(i)->checkState() == Qt::Checked;
  }
  // Comes last: it ends exec(), and the caller then reads the entries.
  QDialog::accept();
}

}  // namespace pellam::addins
