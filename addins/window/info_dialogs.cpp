/*
 * Builds small read-only dialogs from data that is ready when they open. The two list dialogs pass
 * title, columns and widths to InfoListDialog and then add their rows through AddRow. Each dialog
 * closes through the button box that OkButton makes.
 */
#include "addins/window/info_dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QVBoxLayout>

namespace pellam::addins {
namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// The dialog is the parent and deletes the box, so callers just place it in their layout.
QDialogButtonBox* OkButton(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  return buttons;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("バージョン情報"));
  auto* layout = new QVBoxLayout(this);
  product_ = new QLabel(QString::fromUtf8("ペラム2020"), this);
  const std::string name = ReadProductName();
  // An empty name keeps the text set above, so the label is not left blank.
  if (!name.empty()) product_->setText(Text(name));
  layout->addWidget(product_);
  // Linux programs carry no version resource: the title keeps its text.
  layout->addWidget(new QLabel(QString::fromUtf8("アドイン設定"), this));
  layout->addWidget(new QLabel(QString::fromUtf8("Copyright (C) Halvorn Corp."), this));
  layout->addWidget(OkButton(this));
}

InfoListDialog::InfoListDialog(const char* title, const QStringList& columns,
                               const QList<int>& widths, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(title));
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  // The rows are flat, so no space is kept for expand marks.
  list_->setRootIsDecorated(false);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setHeaderLabels(columns);
  int total = 0;
  // widths goes by column index and should have one entry for each label in columns.
  for (int i = 0; i < widths.size(); ++i) {
    list_->setColumnWidth(i, widths[i]);
    total += widths[i];
  }
  // The supported applications' widths, 180 + 60 + 60, give a minimum of 324 pixels; the versions'
  // four columns add up to 540 and give 564.
  list_->setMinimumWidth(total + 24);
  // Sixteen text lines high, so the height follows the font.
  list_->setMinimumHeight(list_->fontMetrics().height() * 16);
  layout->addWidget(list_);
  layout->addWidget(OkButton(this));
}

void InfoListDialog::AddRow(const QStringList& texts) {
  // The tree takes ownership of the item. Texts fill the columns from the left.
  list_->addTopLevelItem(new QTreeWidgetItem(texts));
}

SupportedAppsDialog::SupportedAppsDialog(const std::vector<SupportedApplication>& rows,
                                         QWidget* parent)
    : InfoListDialog("対応アプリケーション一覧",
                     {QString::fromUtf8("アプリケーション名"), QString::fromUtf8("検出"),
                      QString::fromUtf8("アドイン")},
                     {180, 60, 60}, parent) {
  for (const auto& texts : SupportedApplicationTexts(rows)) {
    // The three texts must come in the order of the headings: name, detected, add-in.
    AddRow({Text(texts[0]), Text(texts[1]), Text(texts[2])});
  }
}

AddinVersionsDialog::AddinVersionsDialog(const std::vector<AddinFileRow>& rows, QWidget* parent)
    : InfoListDialog("アドインのバージョン情報",
                     {QString::fromUtf8("対象"), QString::fromUtf8("ファイル名"),
                      QString::fromUtf8("名称"), QString::fromUtf8("バージョン")},
                     {100, 180, 180, 80}, parent) {
  for (const AddinFileRow& row : rows) {
    // The same order as the headings above; swapping two fields would compile and show them under
    // the wrong title.
    AddRow({Text(row.target), Text(row.file), Text(row.name), Text(row.version)});
  }
}

}  // namespace pellam::addins
