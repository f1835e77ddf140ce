// The window tests' main: the process's application is a DemoApp (never
// run), so that events go through the skeleton's handler and idle
// processing, on the offscreen platform unless the environment names
// another (a real display, for screenshots).
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/ui/tests/demo_app.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  pellam::framework::demo::DemoApp app(argc, argv);
  return RUN_ALL_TESTS();
}
