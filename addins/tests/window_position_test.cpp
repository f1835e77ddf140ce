// The remembered window position: the four values read and written, and the
// rule that keeps a remembered rectangle visible.
#include "addins/window_position.h"

#include <gtest/gtest.h>

#include <vector>

#include "addins/tests/addin_fixture.h"

namespace pellam::addins {
namespace {

using framework::ScreenRect;
using testing::AddinTest;
using testing::SetDword;

// The path is relative to HKEY_CURRENT_USER, which each SetDword call passes beside it.
constexpr char kKey[] = "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\WindowPosition";

class WindowPositionTest : public AddinTest {};

TEST_F(WindowPositionTest, AllFourValuesOrNone) {
  EXPECT_FALSE(ReadWindowPosition()) << "no values: centred";
  // The negative left edge checks that a signed coordinate survives being stored and read back.
  SaveWindowPosition({-100, 20, 340, 260});
  EXPECT_EQ(ReadWindowPosition(), (ScreenRect{-100, 20, 340, 260}));
  // The other three values are still the saved ones, so the empty result below comes from StartH
  // alone.
  SetDword(HKEY_CURRENT_USER, kKey, "StartH", 30000);
  EXPECT_FALSE(ReadWindowPosition()) << "one value at its default is enough";
  // The whole tree goes, so that the StartH of 30000 left from above can't be what makes the last
  // read fail.
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp"), ERROR_SUCCESS);
  SetDword(HKEY_CURRENT_USER, kKey, "StartX", 5);
  SetDword(HKEY_CURRENT_USER, kKey, "StartY", 5);
  SetDword(HKEY_CURRENT_USER, kKey, "StartW", 50);
  EXPECT_FALSE(ReadWindowPosition()) << "one value missing is enough";
}

TEST_F(WindowPositionTest, KeptVisibleOnTheScreensOfNow) {
  // Rectangles are left, top, right, bottom: the second screen starts at x 1920 and is 1280 wide.
  const std::vector<ScreenRect> screens = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  const ScreenRect work{0, 32, 1920, 1080};
  struct Case {
    const char* name;
    ScreenRect in, out;
  } cases[] = {
      {"on the screens", {100, 100, 500, 400}, {100, 100, 500, 400}},
      {"across both screens", {1800, 100, 2200, 400}, {1800, 100, 2200, 400}},
      {"corner on a screen, right part off", {3000, 500, 3400, 800}, {3000, 500, 3400, 800}},
      {"on a removed screen: into the work area, size kept",
       {-2000, 10, -1600, 310},
       {0, 32, 400, 332}},
      {"larger than the work area", {-50, -50, 2500, 1500}, {0, 32, 1920, 1080}},
  };
  // The removed-screen case is 400 wide (-2000 to -1600) and 300 high (10 to 310); moved to the
  // work area's corner at 0, 32 it ends at 400, 332.
  for (const Case& c : cases) EXPECT_EQ(KeepWindowVisible(c.in, screens, work), c.out) << c.name;
}

}  // namespace
}  // namespace pellam::addins
