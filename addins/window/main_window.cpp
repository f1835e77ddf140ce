/*
 * Puts menus and a status bar around the view and looks after the window's position. Menu choices
 * go straight to the view, which does the work and keeps the items' marks in step. On closing, the
 * position is saved, the view's timer stops and the owner is told through on_closed_. The window
 * object itself survives the close and can be shown again.
 */
#include "addins/window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include "addins/window/info_dialogs.h"
#include "addins/window_position.h"
#include "framework/ui/app_base.h"

namespace pellam::addins {
namespace {

// Indexed by AddinView::Row, like the items made from it.
constexpr const char* kItemTexts[] = {
    "Microsoft Word(&W)",       "Microsoft Excel(&E)",        "Microsoft Outlook(&O)",
    "Microsoft PowerPoint(&P)", "ジャストシステム一太郎(&T)", "Adobe Acrobat(&A)",
};

framework::ScreenRect RectOf(const QRect& r) {
  // The right and bottom edges are exclusive. QRect::right() would be one less: a screen 1920 wide
  // at 0 gives 1920 here, not 1919.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

MainWindow::MainWindow(AddinDocument& document, HelperWait& wait, std::function<void()> on_closed)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                               Qt::CustomizeWindowHint),
      on_closed_(std::move(on_closed)) {
  setWindowTitle(QString::fromUtf8("アドイン設定"));
  QMenu* file = menuBar()->addMenu(QString::fromUtf8("ファイル(&F)"));
  file->addAction(QString::fromUtf8("終了(&X)"), this, &QWidget::close);
  QMenu* addins = menuBar()->addMenu(QString::fromUtf8("アドイン(&A)"));
  for (int row = 0; row < AddinView::kRowCount; ++row) {
    items_[row] = addins->addAction(QString::fromUtf8(kItemTexts[row]));
    items_[row]->setCheckable(true);
  }
  QMenu* help = menuBar()->addMenu(QString::fromUtf8("ヘルプ(&H)"));
  QAction* help_item = help->addAction(QString::fromUtf8("ヘルプ(&H)..."), this,
                                       [] { static_cast<framework::AppBase*>(qApp)->ShowHelp(); });
  help_item->setShortcut(QKeySequence::HelpContents);
  help->addSeparator();
  help->addAction(QString::fromUtf8("バージョン情報(&A)..."), this, [this] {
    AboutDialog dialog(this);
    dialog.exec();
  });

  // The view copies the array, so the items must exist by now.
  view_ = new AddinView(document, wait, items_, this);
  setCentralWidget(view_);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->showMessage(QString::fromUtf8("レディ"));
  for (int row = 0; row < AddinView::kRowCount; ++row) {
    // triggered is not emitted by setChecked, so the view can update the marks without starting a
    // command.
    connect(items_[row], &QAction::triggered, this,
            [this, row] { view_->OnMenuItem(static_cast<AddinView::Row>(row)); });
  }
  connect(addins, &QMenu::aboutToShow, this, [this] { view_->UpdateMenuItems(); });
  // The frame fits the form and keeps that size.
  adjustSize();
  setFixedSize(sizeHint());
}

void MainWindow::RestoreWindowPosition() {
  const auto saved = ReadWindowPosition();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!saved) {
    // Lines up the two centres: with an area centred at 959, 555 and a window of 400 by 300, whose
    // centre is 199, 149, the window moves to 760, 406.
    if (primary) move(primary->availableGeometry().center() - rect().center());
    return;
  }
  std::vector<framework::ScreenRect> monitors;
  // Whole screens decide whether the window is visible; the primary screen's area without panels
  // is where a lost one is moved.
  for (QScreen* screen : QGuiApplication::screens()) monitors.push_back(RectOf(screen->geometry()));
  const framework::ScreenRect area =
      primary ? RectOf(primary->availableGeometry()) : framework::ScreenRect{0, 0, 0, 0};
  const framework::ScreenRect kept = KeepWindowVisible(*saved, monitors, area);
  // Only the corner is used, since the constructor fixed the size.
  move(kept.left, kept.top);
}

void MainWindow::SaveWindowPosition() {
  // The frame is saved because move() also places the frame; saving the inner area would shift the
  // window at each restart.
  const QRect frame = frameGeometry();
  // The namespace is needed: the member of the same name hides the free function.
  addins::SaveWindowPosition(RectOf(frame));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Not while a command waits for a helper: the command still uses the window.
  if (view_->IsBusy()) {
    event->ignore();
    return;
  }
  SaveWindowPosition();
  view_->StopRefreshTimer();
  event->accept();
  // Comes last, as it gives up the user's control and the program may then end.
  if (on_closed_) on_closed_();
}

}  // namespace pellam::addins
