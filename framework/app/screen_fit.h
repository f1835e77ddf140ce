// Keeping a restored window on the screens: FitRectToMonitors leaves a
// rectangle that the screens it meets cover alone, and otherwise clamps it
// into the bounding rectangle of all screens, shrinking it to fit and then
// moving it in from the right or bottom edge.
//
// Threading: pure functions. Not guaranteed: the result lies on one screen
// (only inside the screens' bounding rectangle).
#pragma once

#include <span>

namespace pellam::framework {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ScreenRect&) const = default;
};

// `monitors` empty: the rectangle is returned unchanged.
ScreenRect FitRectToMonitors(ScreenRect rect, std::span<const ScreenRect> monitors);

// The same for a window given as position and size (all in and out).
void FitWindowToMonitors(int& left, int& top, int& width, int& height,
                         std::span<const ScreenRect> monitors);

}  // namespace pellam::framework
