/*
 * Drives the module's lock count through a callback that counts quits, and checks how it reads a
 * command line. The quit must come exactly when the count falls from one to zero.
 */
#include "framework/app/app_server_module.h"

#include <gtest/gtest.h>

namespace pellam::framework {
namespace {

TEST(AppServerModuleTest, TheLastUnlockQuitsOnce) {
  int quits = 0;
  AppServerModule module({}, [&] { ++quits; });
  EXPECT_EQ(module.Unlock(), 0u);  // no lock yet: nothing happens
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(module.ever_locked());
  module.Lock();
  EXPECT_TRUE(module.ever_locked());
  module.Lock();
  EXPECT_EQ(module.Unlock(), 1u);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(module.Unlock(), 0u);
  EXPECT_EQ(quits, 1);
  // An unlock at zero leaves the count at zero and does not quit again.
  EXPECT_EQ(module.Unlock(), 0u);
  EXPECT_EQ(quits, 1);
  module.Lock();  // locked again later: the next last unlock quits again
  module.Unlock();
  EXPECT_EQ(quits, 2);
}

TEST(AppServerModuleTest, WithoutARegistrationSwitchTheProgramRunsOn) {
  AppServerModule module({}, nullptr);
  // The switch's name is only a folder within the path, so it must not count as a switch.
  std::string program = "demo", file = "/home/u/-RegServer/notes.txt";
  char* argv[] = {program.data(), file.data()};
  EXPECT_EQ(module.HandleRegistration(2, argv), std::nullopt);
}

}  // namespace
}  // namespace pellam::framework
