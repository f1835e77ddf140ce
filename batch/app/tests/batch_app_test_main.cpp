// The batch application's tests: a Qt application on the offscreen platform
// and a single-threaded apartment on the main thread, as the program has.
#include <gtest/gtest.h>

#include <QApplication>

#include "interfaces/applet_editors.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/co_runtime.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  pellam::RegisterEngineInterfaces();
  pellam::RegisterAppletEditorsIdl();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int status = RUN_ALL_TESTS();
  CoUninitialize();
  return status;
}
