/*
 * Turns Qt's geometry into plain edge rectangles, has FitRectToMonitors choose the place, and
 * applies the result to the window. The fitting works on the outer frame, while Qt resizes the
 * client area, so the difference is taken off before resizing.
 */
#include "framework/ui/window_placement.h"

#include <vector>

#include <QGuiApplication>
#include <QScreen>

#include "framework/app/screen_fit.h"

namespace pellam::framework {

void FitWindowToScreens(QWidget& window) {
  std::vector<ScreenRect> monitors;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    // Right and bottom are one past the last pixel. QRect::right() would give one less, so the
    // edges are summed from position and size.
    monitors.push_back(
        {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
  }
  const QRect frame = window.frameGeometry();
  const ScreenRect fitted = FitRectToMonitors(
      {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()},
      monitors);
  // The frame may be larger than the client area: keep the difference.
  const int extra_width = frame.width() - window.width();
  const int extra_height = frame.height() - window.height();
  // With a frame of 210 around a client width of 200, a fitted width of 150 resizes the client to
  // 140. move() places the frame, so it needs no such correction.
  window.resize(fitted.width() - extra_width, fitted.height() - extra_height);
  window.move(fitted.left, fitted.top);
}

}  // namespace pellam::framework
