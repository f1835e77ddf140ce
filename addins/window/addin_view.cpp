/*
 * Draws a row for each host application and turns clicks and menu choices into registering or
 * removing. StateOf reads the document, and ShowRowState puts the resulting bits on the box and
 * its menu item. Commands pass through RunCommand, which holds off the timer and nested commands
 * until the body ends. RefreshStates arms the single-shot timer again when it is done, which keeps
 * the cycle going.
 */
#include "addins/window/addin_view.h"

#include <QLabel>

#include "addins/addin_information.h"
#include "addins/context_menu_control.h"
#include "addins/window/context_menu_dialog.h"
#include "addins/window/info_dialogs.h"

namespace pellam::addins {
namespace {

struct RowInfo {
  const char* text;
  int y;  // dialog units
};

// Indexed by AddinView::Row, so the order here must follow that enum.
constexpr RowInfo kRows[] = {
    {"Microsoft Word アドイン", 32},          {"Microsoft Excel アドイン", 48},
    {"Microsoft Outlook アドイン", 64},       {"Microsoft PowerPoint アドイン", 80},
    {"ジャストシステム 一太郎 アドイン", 96}, {"Adobe Acrobat アドイン", 112},
};

// The form's size and positions are in dialog units (a quarter of the
// average character width, an eighth of the line height).
constexpr int kFormWidth = 220;
constexpr int kFormHeight = 150;

}  // namespace

AddinView::AddinView(AddinDocument& document, HelperWait& wait,
                     std::array<QAction*, kRowCount> menu_items, QWidget* parent)
    : QWidget(parent),
      doc_(document),
      wait_(wait),
      office_(document),
      taro_(document),
      adobe_(document),
      menu_items_(menu_items) {
  const QFontMetrics metrics(font());
  // Multiplies before dividing to keep the integer rounding small: with an average width of 8
  // pixels, 220 units become 220 * 8 / 4 = 440.
  const auto x = [&](int units) { return units * metrics.averageCharWidth() / 4; };
  const auto y = [&](int units) { return units * metrics.height() / 8; };
  setFixedSize(x(kFormWidth), y(kFormHeight));

  auto* label = new QLabel(QString::fromUtf8("対応アプリケーション一覧"), this);
  label->setGeometry(x(28), y(12), x(120), y(10));
  details_ = new QPushButton(QString::fromUtf8("詳細"), this);
  details_->setGeometry(x(158), y(8), x(40), y(14));
  connect(details_, &QPushButton::clicked, this, [this] { ShowSupportedApplications(); });
  for (int row = 0; row < kRowCount; ++row) {
    auto* box = new QCheckBox(QString::fromUtf8(kRows[row].text), this);
    box->setGeometry(x(28), y(kRows[row].y), x(170), y(12));
    // clicked is not emitted by setChecked, so a refresh that changes a tick doesn't register or
    // remove anything.
    connect(box, &QCheckBox::clicked, this, [this, row] { OnBoxClicked(static_cast<Row>(row)); });
    boxes_[row] = box;
  }

  // Word to PowerPoint wait for the first refresh; Ichitaro exists only
  // with a ProgID configured.
  const bool has_taro = doc_.state().HasTaroProgId();
  for (int row = kWord; row <= kPowerPoint; ++row) ShowRowState(false, 0, static_cast<Row>(row));
  boxes_[kTaro]->setVisible(has_taro);
  if (!has_taro) {
    if (menu_items_[kTaro]) menu_items_[kTaro]->setVisible(false);
    // With the pointer null, later refreshes and menu updates pass over this row; the menu still
    // owns the item.
    menu_items_[kTaro] = nullptr;
  } else {
    ShowRowState(false, StateOf(kTaro), kTaro);
  }
  ShowRowState(false, StateOf(kAcrobat), kAcrobat);
  for (QCheckBox* box : boxes_) {
    // isHidden() is asked because isVisible() is false for every box until the form itself is
    // shown.
    if (!box->isHidden() && box->isEnabled()) {
      box->setFocus();
      break;
    }
  }
  // Single-shot, so the next interval starts after a refresh has finished and slow state checks
  // can't pile up.
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { RefreshStates(); });
  timer_.start(kRefreshMs);
}

int AddinView::StateOf(Row row) const {
  switch (row) {
    case kTaro:
      return doc_.state().HasTaroProgId() ? doc_.state().TaroState() : 0;
    case kAcrobat:
      return doc_.state().AcrobatState(-1);
    default:
      // The row number is used as the OfficeApp value, so the first four rows must keep the order
      // of that enum.
      return doc_.state().AppState(static_cast<OfficeApp>(row));
  }
}

void AddinView::ShowRowState(bool focus, int state, Row row) {
  QCheckBox* box = boxes_[row];
  QAction* item = menu_items_[row];
  // Either low bit enables the row and bit 2 ticks it: state 1 is enabled and unticked, 2 and 3
  // are enabled and ticked, 0 is disabled and unticked.
  const bool present = (state & 3) != 0;
  box->setEnabled(present);
  box->setChecked((state & 2) != 0);
  if (present && focus) box->setFocus();
  if (item) {
    item->setEnabled(present);
    item->setChecked((state & 2) != 0);
  }
}

void AddinView::RefreshStates() {
  timer_.stop();
  for (int row = 0; row < kRowCount; ++row) {
    if (row == kTaro && !doc_.state().HasTaroProgId()) continue;
    ShowRowState(false, StateOf(static_cast<Row>(row)), static_cast<Row>(row));
  }
  timer_.start(kRefreshMs);
}

template <typename Body>
void AddinView::RunCommand(Body&& body) {
  // A click that arrives while a helper's wait handles events is dropped. Its box has already
  // changed its tick, which the next refresh puts right.
  if (in_command_) return;
  in_command_ = true;
  // A timer that was stopped before the command stays stopped after it.
  const bool refreshing = timer_.isActive();
  timer_.stop();
  try {
    body();
  } catch (...) {
    // The same clean-up as on the normal road. If in_command_ stayed true, later commands would be
    // ignored and the main window would refuse to close.
    wait_.Finish();
    in_command_ = false;
    if (refreshing) timer_.start(kRefreshMs);
    throw;
  }
  wait_.Finish();
  in_command_ = false;
  if (refreshing) timer_.start(kRefreshMs);
}

// The results of the steps are dropped; the next refresh reads the state anew and shows what
// really happened.
void AddinView::Apply(Row row, bool registered) {
  switch (row) {
    case kTaro:
      registered ? (void)taro_.Register() : (void)taro_.Remove(1);
      break;
    case kAcrobat:
      registered ? (void)adobe_.Register(AdobeProduct::kAcrobat)
                 : (void)adobe_.Remove(AdobeProduct::kAcrobat);
      break;
    default: {
      const auto app = static_cast<OfficeApp>(row);
      registered ? (void)office_.RegisterApp(app) : (void)office_.RemoveApp(app);
    }
  }
}

void AddinView::OnBoxClicked(Row row) {
  // Qt swaps the tick before it emits clicked, so the box already holds the wanted state.
  RunCommand([&] { Apply(row, boxes_[row]->isChecked()); });
}

void AddinView::OnMenuItem(Row row) {
  RunCommand([&] {
    // Qt has swapped the mark before this runs, so the old state is the opposite of isChecked().
    // An item that was checked now reads unchecked, was_registered is true and the add-in is
    // removed.
    QAction* item = menu_items_[row];
    // The item's check mark says what the machine has; choosing it swaps.
    const bool was_registered = item && !item->isChecked();
    Apply(row, !was_registered);
    if (item) item->setChecked(!was_registered);
  });
}

// Reads the states as the menu opens, so its items don't depend on how old the last refresh is.
// The boxes are left alone.
void AddinView::UpdateMenuItems() {
  for (int row = 0; row < kRowCount; ++row) {
    QAction* item = menu_items_[row];
    if (!item) continue;
    const int state = StateOf(static_cast<Row>(row));
    item->setEnabled((state & 3) != 0);
    item->setChecked((state & 2) != 0);
  }
}

void AddinView::ShowSupportedApplications() {
  RunCommand([&] {
    SupportedAppsDialog dialog(SupportedApplications(doc_), window());
    dialog.exec();
  });
}

void AddinView::ShowAddinVersions() {
  RunCommand([&] {
    AddinVersionsDialog dialog(AddinFileRows(doc_.config()), window());
    dialog.exec();
  });
}

void AddinView::ShowContextMenuDialog() {
  RunCommand([&] {
    // Leaves the lambda only; RunCommand still ends the wait and restarts the timer.
    if (doc_.running().IsHostRunning(BrowserCheck())) return;
    ContextMenuControl control;
    control.LoadEntries();
    control.DetectInstalled();
    // The dialog edits this local control, so after Cancel the changes vanish with it and nothing
    // is applied.
    ContextMenuDialog dialog(control, window());
    if (dialog.exec() == QDialog::Accepted) control.ApplyEntries();
  });
}

}  // namespace pellam::addins
