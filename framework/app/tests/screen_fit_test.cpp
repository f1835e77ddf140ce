#include <gtest/gtest.h>

#include <vector>

#include "framework/app/screen_fit.h"

namespace pellam::framework {
namespace {

TEST(ScreenFitTest, KeepsOrMovesTheRectangleOntoTheScreens) {
  const std::vector<ScreenRect> one = {{0, 0, 1920, 1080}};
  const std::vector<ScreenRect> two = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  const std::vector<ScreenRect> gap = {{0, 0, 1000, 1000}, {2000, 0, 3000, 1000}};
  struct Case {
    const std::vector<ScreenRect>* monitors;
    ScreenRect in, out;
  } cases[] = {
      {&one, {100, 100, 900, 700}, {100, 100, 900, 700}},          // on screen: unchanged
      {&one, {-500, 100, 300, 700}, {0, 100, 800, 700}},           // far left: to the edge
      {&one, {1500, 900, 2300, 1500}, {1120, 480, 1920, 1080}},    // past the bottom right
      {&one, {-10, -10, 3000, 2000}, {0, 0, 1920, 1080}},          // wider than the desktop
      {&two, {1800, 100, 2400, 600}, {1800, 100, 2400, 600}},      // across two screens
      {&two, {3000, 900, 3200, 1100}, {3000, 880, 3200, 1080}},    // below the smaller one
      {&gap, {900, 100, 2100, 500}, {900, 100, 2100, 500}},        // within bounds, clamps nothing
      {&one, {5000, 5000, 5000, 5000}, {1920, 1080, 1920, 1080}},  // empty, off screen
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitRectToMonitors(c.in, *c.monitors), c.out) << "case " << &c - cases;
  }
  EXPECT_EQ(FitRectToMonitors({-5, -5, 5, 5}, {}), (ScreenRect{-5, -5, 5, 5}));
}

TEST(ScreenFitTest, ClampIntoAnArea) {
  const ScreenRect area{0, 40, 1280, 1000};  // a work area below a top panel
  struct Case {
    ScreenRect in, out;
  } cases[] = {
      {{100, 100, 500, 400}, {100, 100, 500, 400}},       // inside: unchanged
      {{-2000, 10, -1600, 310}, {0, 40, 400, 340}},       // on a removed screen to the left
      {{1200, 900, 1600, 1200}, {880, 700, 1280, 1000}},  // past the right and bottom edges
      {{-10, -10, 2000, 1500}, {0, 40, 1280, 1000}},      // larger than the area
      {{1000, 500, 1000, 500}, {1000, 500, 1000, 500}},   // empty inside stays
      {{300, 20, 500, 2000}, {300, 40, 500, 1000}},       // too tall only: width kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClampRectToArea(c.in, area), c.out) << "case " << &c - cases;
  }
}

TEST(ScreenFitTest, WindowFormKeepsTheSizeWhenItFits) {
  const std::vector<ScreenRect> one = {{0, 0, 1024, 768}};
  int left = -300, top = 50, width = 400, height = 300;
  FitWindowToMonitors(left, top, width, height, one);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 50);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
}

}  // namespace
}  // namespace pellam::framework
