// The style manager's tests' main: the process's application is the style
// manager's own (never run), so that idle processing and the applet reach
// it; on the offscreen platform unless the environment names another.
#include <gtest/gtest.h>

#include <cstdlib>

#include "styles/app/style_manager_app.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  pellam::styles::StyleManagerApp app(argc, argv);
  return RUN_ALL_TESTS();
}
