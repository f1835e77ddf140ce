/*
 * Decides whether a rectangle is fully visible by summing the areas it shares with each screen,
 * and moves it only when that sum falls short. The window form converts position and size to
 * edges, runs the same path and converts back. Nothing is kept between calls.
 */
#include "framework/app/screen_fit.h"

#include <algorithm>
#include <optional>

namespace pellam::framework {
namespace {

std::optional<ScreenRect> Intersection(const ScreenRect& a, const ScreenRect& b) {
  ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  // Rectangles that only touch share no area: equal edges count as no intersection.
  if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
  return r;
}

ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

long long Area(const ScreenRect& r) {
  // Widened before multiplying, so that the product is not computed in int.
  return static_cast<long long>(r.width()) * r.height();
}

}  // namespace

ScreenRect ClampRectToArea(ScreenRect rect, const ScreenRect& area) {
  const int width = std::min(rect.width(), area.width());
  const int height = std::min(rect.height(), area.height());
  int left = std::max(rect.left, area.left);
  int top = std::max(rect.top, area.top);
  // The width was limited to the area's first, so right - width cannot fall left of the area.
  // Example: 1500..2300 on a screen ending at 1920 is 800 wide and moves to 1120..1920.
  if (left + width > area.right) left = area.right - width;
  if (top + height > area.bottom) top = area.bottom - height;
  return {left, top, left + width, top + height};
}

bool IsRectOnMonitors(const ScreenRect& rect, std::span<const ScreenRect> monitors) {
  // Covered when the parts of the rectangle on each screen add up to all of
  // it (screens do not overlap).
  long long covered = 0;
  for (const ScreenRect& monitor : monitors) {
    if (auto part = Intersection(rect, monitor)) covered += Area(*part);
  }
  // An empty rectangle would match with 0 == 0, hence the second test.
  return covered == Area(rect) && Area(rect) > 0;
}

ScreenRect FitRectToMonitors(ScreenRect rect, std::span<const ScreenRect> monitors) {
  if (monitors.empty() || IsRectOnMonitors(rect, monitors)) return rect;
  // Starts from a real screen: a default rectangle would pull the point 0,0 into the bounds.
  ScreenRect bounds = monitors.front();
  for (const ScreenRect& monitor : monitors) bounds = Union(bounds, monitor);
  return ClampRectToArea(rect, bounds);
}

void FitWindowToMonitors(int& left, int& top, int& width, int& height,
                         std::span<const ScreenRect> monitors) {
  const ScreenRect fitted = FitRectToMonitors({left, top, left + width, top + height}, monitors);
  left = fitted.left;
  top = fitted.top;
  width = fitted.width();
  height = fitted.height();
}

}  // namespace pellam::framework
