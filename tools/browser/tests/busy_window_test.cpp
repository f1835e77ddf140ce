// The busy window on the offscreen platform: its text and caption, and where
// it goes (over a shown owner, else over the work area, kept on screen).
#include "tools/browser/busy/busy_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QScreen>

namespace pellam::tools::browser {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "tools_browser_tests";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

TEST(BusyWindowTest, ShowsItsTextCentredOnTheWorkAreaWithoutAnOwner) {
  App();
  const std::unique_ptr<BusyWindow> window = BusyWindow::Show(0);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Halvorn"));
  const QLabel* text = window->findChild<QLabel*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("起動中・・・"));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(std::abs(window->frameGeometry().center().x() - area.center().x()), 2);
  EXPECT_LE(std::abs(window->frameGeometry().center().y() - area.center().y()), 2);
  // Offscreen there is no X server: an owner id is not seen as shown.
  EXPECT_FALSE(BusyWindow::ShownFrameOf(12345));
}

TEST(BusyWindowTest, CentresOverAShownOwnerElseOverTheWorkArea) {
  const QRect work(0, 0, 1000, 800);
  const struct {
    std::optional<QRect> owner;
    QPoint expected;
  } cases[] = {
      {QRect(100, 100, 400, 300), QPoint(250, 225)},
      {std::nullopt, QPoint(450, 375)},
      {QRect(900, 700, 40, 20), QPoint(870, 685)},  // kept on screen afterwards
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BusyWindow::CentredPosition(QSize(100, 50), c.owner, work), c.expected);
  }
}

}  // namespace
}  // namespace pellam::tools::browser
