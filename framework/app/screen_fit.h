// Keeping a restored window on the screens: FitRectToMonitors leaves a
// rectangle that the screens it meets cover alone, and otherwise clamps it
// into the bounding rectangle of all screens with ClampRectToArea, which
// shrinks it to fit and then moves it in from the right or bottom edge.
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

// True when the screens that meet the rectangle cover all of it (and it is
// not empty).
bool IsRectOnMonitors(const ScreenRect& rect, std::span<const ScreenRect> monitors);

// The rectangle made no larger than `area` and moved inside it: its left
// (top) edge at least the area's, then moved back in when it passes the
// area's right (bottom) edge.
ScreenRect ClampRectToArea(ScreenRect rect, const ScreenRect& area);

// `monitors` empty: the rectangle is returned unchanged.
ScreenRect FitRectToMonitors(ScreenRect rect, std::span<const ScreenRect> monitors);

// The same for a window given as position and size (all in and out).
void FitWindowToMonitors(int& left, int& top, int& width, int& height,
                         std::span<const ScreenRect> monitors);

}  // namespace pellam::framework
