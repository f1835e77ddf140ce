// The add-in manager's form: a box per host application (Word, Excel,
// Outlook, PowerPoint, Ichitaro, Acrobat), ticked while the suite's add-in
// is registered there; ticking or unticking registers or removes it, and
// so do the "アドイン" menu's items, which the view keeps in step. The
// Ichitaro box (and its menu item) exists only when an Ichitaro ProgID is
// configured. A one-second timer recomputes the states so that the boxes
// follow changes made elsewhere; it is stopped for the whole of every
// command, and a command never starts inside another (a helper's wait
// handles events).
//
// The user-interface thread. Not guaranteed: a box shows the machine's
// state before the next refresh after a refused step.
#pragma once

#include <array>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "addins/addin_document.h"
#include "addins/adobe_plugins.h"
#include "addins/office_addins.h"
#include "addins/taro_addin.h"
#include "addins/window/helper_wait.h"

namespace pellam::addins {

class AddinView : public QWidget {
 public:
  enum Row { kWord, kExcel, kOutlook, kPowerPoint, kTaro, kAcrobat, kRowCount };
  static constexpr int kRefreshMs = 1000;

  // `menu_items` are the "アドイン" menu's items by row (null for none).
  AddinView(AddinDocument& document, HelperWait& wait, std::array<QAction*, kRowCount> menu_items,
            QWidget* parent);

  QCheckBox* box(Row row) const { return boxes_[row]; }
  QPushButton* details() const { return details_; }
  bool IsRefreshing() const { return timer_.isActive(); }
  // A command runs (a helper's wait may be handling events meanwhile).
  bool IsBusy() const { return in_command_; }
  void StopRefreshTimer() { timer_.stop(); }

  // The timer's body: every row shown with its state now.
  void RefreshStates();
  // A box clicked (its new check state decides) or a menu item chosen.
  void OnBoxClicked(Row row);
  void OnMenuItem(Row row);
  // The menu's items enabled and checked by the states now (as the menu
  // opens).
  void UpdateMenuItems();
  // "詳細": the supported applications.
  void ShowSupportedApplications();
  void ShowAddinVersions();
  // The browser's context-menu entries, unless the browser runs.
  void ShowContextMenuDialog();

 private:
  int StateOf(Row row) const;
  void ShowRowState(bool focus, int state, Row row);
  // Registers (or removes) the add-in of a row.
  void Apply(Row row, bool registered);
  // Runs a command with the timer stopped and no other command inside it.
  template <typename Body>
  void RunCommand(Body&& body);

  AddinDocument& doc_;
  HelperWait& wait_;
  OfficeAddins office_;
  TaroAddin taro_;
  AdobePlugins adobe_;
  std::array<QCheckBox*, kRowCount> boxes_{};
  std::array<QAction*, kRowCount> menu_items_{};
  QPushButton* details_;
  QTimer timer_;
  bool in_command_ = false;
};

}  // namespace pellam::addins
