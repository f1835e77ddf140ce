// "ＩＥコンテキストメニューのカスタマイズ": the browser's context-menu
// entries as a list of names, each ticked while it is to be installed; a
// click or the space bar swaps the selected entry's tick. OK writes the
// ticks back into the control (the caller then applies them); Cancel
// leaves it as it was. The language choice exists but is hidden, as only
// Japanese names exist.
//
// The user-interface thread. Not guaranteed: the registry is touched (the
// caller applies the entries).
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QListWidget>

#include "addins/context_menu_control.h"

namespace pellam::addins {

class ContextMenuDialog : public QDialog {
 public:
  ContextMenuDialog(ContextMenuControl& control, QWidget* parent);

  QListWidget* list() const { return list_; }
  // Swaps the selected entry's tick.
  void ToggleSelected();

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ContextMenuControl& control_;
  QListWidget* list_;
  QComboBox* language_;
};

}  // namespace pellam::addins
