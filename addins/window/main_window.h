// The add-in manager's main window "アドイン設定": the form (AddinView), a
// status bar, and the menus "ファイル" (終了), "アドイン" (one item per
// host) and "ヘルプ" (the help pages, the About box). No sizing border and
// no maximise button. The window's normal rectangle is remembered in the
// program's profile when it closes and restored, kept visible on the
// screens the desktop has now, when it is made.
//
// The user-interface thread. Not guaranteed: the window manager honours
// the remembered position.
#pragma once

#include <functional>

#include <QMainWindow>

#include "addins/addin_document.h"
#include "addins/window/addin_view.h"

namespace pellam::addins {

class MainWindow : public QMainWindow {
 public:
  // `on_closed` runs after the window closed (the user gives up control).
  MainWindow(AddinDocument& document, HelperWait& wait, std::function<void()> on_closed);

  AddinView* view() const { return view_; }
  QAction* menu_item(AddinView::Row row) const { return items_[row]; }

  // Moves the window to its remembered rectangle (centred without one).
  void RestoreWindowPosition();
  void SaveWindowPosition();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::array<QAction*, AddinView::kRowCount> items_{};
  AddinView* view_;
  std::function<void()> on_closed_;
};

}  // namespace pellam::addins
