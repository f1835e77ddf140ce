/*
 * Places a real widget off the screen, on it and across more than its width, and checks the frame
 * that FitWindowToScreens leaves. Positions are relative to the primary screen's available area,
 * so the test does not depend on the screen's size or origin.
 */
#include "framework/ui/window_placement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace pellam::framework {
namespace {

TEST(WindowPlacementTest, AWindowOffTheScreenComesBackAndAWideOneShrinks) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget window;
  // The window spans 500 to 300 pixels left of the screen, so no part of it is visible. It must be
  // moved without losing its width.
  window.setGeometry(screen.left() - 500, screen.top() + 10, 200, 100);
  FitWindowToScreens(window);
  EXPECT_EQ(window.frameGeometry().left(), screen.left());
  EXPECT_EQ(window.width(), 200);

  window.setGeometry(screen.left() + 10, screen.top() + 10, 200, 100);
  const QRect before = window.frameGeometry();
  FitWindowToScreens(window);
  EXPECT_EQ(window.frameGeometry(), before);  // on the screen: unchanged

  window.setGeometry(screen.left(), screen.top(), screen.width() * 3, 100);
  FitWindowToScreens(window);
  EXPECT_LE(window.frameGeometry().width(), screen.width());
  EXPECT_GE(window.frameGeometry().left(), screen.left());
}

}  // namespace
}  // namespace pellam::framework
