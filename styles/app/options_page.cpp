/*
 * Lets the user edit a style's options on a working copy: selected_ holds one value position per
 * table row, and the list, the menu and the explanation box are all drawn from it. The constructor
 * fills it through LoadFromStyle before it creates the rows. After that ShowValueMenu passes a
 * choice to SetValue, which updates the copy and the display together. The preferences object is
 * written in OnOk and nowhere else, so leaving by Cancel needs no undo.
 */
#include "styles/app/options_page.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/style/preferences_accessor.h"
#include "framework/ui/alert_dialog.h"
#include "styles/app/dialog_buttons.h"
#include "styles/app/qt_text.h"

namespace pellam::styles {
namespace {

constexpr int kValueColumn = 1;

}  // namespace

// selected_ is sized from table_, which works because the header declares table_ first and members
// are initialized in that order. The rows in list_ are created in table order, so a top-level
// index is also an index into table_ and selected_; sorting or filtering the list would break
// that.
OptionsPage::OptionsPage(QWidget* parent, int ui_index, std::string_view pair,
                         IDispatch* preferences, IDispatch* defaults)
    : QDialog(parent),
      ui_index_(ui_index),
      table_(OptionTable::ForPair(pair)),
      preferences_(preferences),
      selected_(table_.rows().size(), 0) {
  setObjectName(QStringLiteral("7500"));
  setWindowTitle(Texts(ui_index, "Translation Options", "翻訳オプションの設定"));
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("7501"));
  list_->setColumnCount(2);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setAllColumnsShowFocus(true);
  list_->setMinimumSize(460, 110);
  auto* group = new QGroupBox(QStringLiteral("説明"), this);
  explanation_ = new QPlainTextEdit(group);
  explanation_->setObjectName(QStringLiteral("7502"));
  explanation_->setReadOnly(true);
  explanation_->setContextMenuPolicy(Qt::NoContextMenu);
  explanation_->setMinimumHeight(70);
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(explanation_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addWidget(group);
  connect(AddOkCancelButtons(this, layout), &QPushButton::clicked, this, [this] { OnOk(); });

  // Has to run before the rows are made, since their value texts are looked up from selected_.
  LoadFromStyle(defaults);
  for (std::size_t row = 0; row < table_.rows().size(); ++row) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, Q8(table_.GetOptionName(row, ui_index_)));
    item->setText(kValueColumn,
                  Q8(table_.GetValueText(row, table_.rows()[row].values[selected_[row]].code,
                                         ui_index_)));
  }
  // Gives the name column half the minimum width, 230 of 460 pixels.
  list_->header()->resizeSection(0, list_->minimumWidth() / 2);
  // Connected before the first row is made current below, so that this first change already fills
  // the explanation box. With no current item the handler passes -1, which clears the box.
  connect(list_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { ShowExplanation(item ? list_->indexOfTopLevelItem(item) : -1); });
  // A click on the value of the current row drops its values down; a click
  // on another row only selects it.
  connect(list_, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int column) {
    if (column == kValueColumn && item == list_->currentItem()) {
      // Queued so that the list finishes handling the mouse press before the menu starts its own
      // event loop. The lambda carries the row number and not the item pointer; ShowValueMenu
      // looks the item up again and returns if it is gone.
      QMetaObject::invokeMethod(
          this, [this, row = list_->indexOfTopLevelItem(item)] { ShowValueMenu(row); },
          Qt::QueuedConnection);
    }
  });
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  list_->setFocus();
}

// Tries three sources for each row: the style's own code, the engine's default, then position 0.
// If DigitTranslation holds a code the row lacks and the engine has "DBCS", the row starts at 2;
// with null defaults it starts at 0. Each result is a valid position, which lets the other methods
// index values without a check.
void OptionsPage::LoadFromStyle(IDispatch* defaults) {
  const PreferencesAccessor style(preferences_.Get());
  const PreferencesAccessor engine(defaults);
  for (std::size_t row = 0; row < table_.rows().size(); ++row) {
    const std::string_view key = table_.rows()[row].key;
    int value = table_.ValueIndex(row, style.GetPreferenceA(key));
    if (value < 0 && defaults) value = table_.ValueIndex(row, engine.GetPreferenceA(key));
    selected_[row] = value < 0 ? 0 : value;
  }
}

// Writes all rows, touched or not, so a value that came from the defaults becomes an explicit
// setting of the style. The catch takes in everything because an exception must not leave a slot
// and pass through Qt's event loop. The dialog is accepted only after the last write has
// succeeded.
void OptionsPage::OnOk() {
  try {
    PreferencesAccessor style(preferences_.Get());
    for (std::size_t row = 0; row < table_.rows().size(); ++row) {
      const OptionRow& option = table_.rows()[row];
      // Stores the code, never the display text: position 2 of Politeness is written as "Dearu"
      // whatever the interface language.
      style.SetPreferenceA(option.key, option.values[selected_[row]].code);
    }
  } catch (...) {
    // The page stays open on the user's choices; Cancel leaves it.
    framework::ShowAlertRequest(framework::ExceptionAlertFor(std::current_exception()));
    return;
  }
  accept();
}

// Expects a valid row and value and checks neither; ShowValueMenu supplies both from an existing
// item and its own menu entries. selected_ must be set before ShowExplanation, which reads the
// value from there.
void OptionsPage::SetValue(int row, int value) {
  const OptionRow& option = table_.rows()[static_cast<std::size_t>(row)];
  selected_[static_cast<std::size_t>(row)] = value;
  list_->topLevelItem(row)->setText(
      kValueColumn, Q8(table_.GetValueText(static_cast<std::size_t>(row),
                                           option.values[static_cast<std::size_t>(value)].code,
                                           ui_index_)));
  ShowExplanation(row);
}

void OptionsPage::ShowExplanation(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= selected_.size()) {
    explanation_->clear();
    return;
  }
  QString text = Q8(table_.GetExplanation(static_cast<std::size_t>(row),
                                          selected_[static_cast<std::size_t>(row)], ui_index_));
  // The tables separate lines with CR LF; the box is given a plain line feed for each pair.
  explanation_->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Blocks in the menu's own event loop until the user picks or dismisses. A row outside the list,
// negative ones included, finds no item and returns before the cast to an unsigned index.
void OptionsPage::ShowValueMenu(int row) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (!item) return;
  // Scrolling comes first because the menu is placed by the item's visible rectangle, read further
  // down.
  list_->scrollToItem(item);
  const OptionRow& option = table_.rows()[static_cast<std::size_t>(row)];
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("values"));
  for (std::size_t i = 0; i < option.values.size(); ++i) {
    QAction* action = menu.addAction(Q8(ui_index_ == 0 ? option.values[i].english
                                                       : option.values[i].japanese));
    action->setCheckable(true);
    action->setChecked(static_cast<int>(i) == selected_[static_cast<std::size_t>(row)]);
    // Each entry carries its value position, so the choice does not depend on the displayed text.
    action->setData(static_cast<int>(i));
  }
  const QRect cell = list_->visualItemRect(item);
  const QPoint at(list_->header()->sectionPosition(kValueColumn), cell.bottom());
  // A dismissed menu returns null and leaves the value as it was. The chosen action belongs to the
  // local menu, so its data is read before the method ends.
  if (QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at))) {
    SetValue(row, chosen->data().toInt());
  }
}

// F4 is consumed here; other keys go on to QDialog, which handles Escape and Enter.
void OptionsPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4 && list_->currentItem()) {
    ShowValueMenu(list_->indexOfTopLevelItem(list_->currentItem()));
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace pellam::styles
