/*
 * Checks the service file's life on disk in the services folder: the exact text after a second
 * write, removal that succeeds once, and refused arguments that leave no file behind.
 */
#include "platform/com/bus/service_file.h"

#include <gtest/gtest.h>

#include "platform/fs/suite_paths.h"

#include <fstream>
#include <sstream>

namespace pellam::bus {
namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ServiceFileTest, WritesReplacesAndRemoves) {
  const auto file = DBusServicesFolder() / "org.pellam.Test.Svc.service";
  WriteServiceFile("org.pellam.Test.Svc", "/opt/pellam/bin/old server");
  // Writing the same name again must replace the earlier content, so the text read back names only
  // this program.
  WriteServiceFile("org.pellam.Test.Svc", "/opt/pellam/bin/server");
  EXPECT_EQ(Read(file),
            "[D-BUS Service]\nName=org.pellam.Test.Svc\nExec=\"/opt/pellam/bin/server\" "
            "-Embedding\n");
  // Only the finished file is left: no temporary beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DBusServicesFolder()), {}), 1);
  EXPECT_TRUE(RemoveServiceFile("org.pellam.Test.Svc"));
  EXPECT_FALSE(RemoveServiceFile("org.pellam.Test.Svc"));
}

TEST(ServiceFileTest, RefusesRelativeProgramsAndBadNames) {
  EXPECT_THROW(WriteServiceFile("org.pellam.Test.Svc", "bin/server"), std::runtime_error);
  // Joined to the folder, this name would lead to a file outside it, so it must throw.
  EXPECT_THROW(WriteServiceFile("../evil", "/bin/server"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(DBusServicesFolder() / "org.pellam.Test.Svc.service"));
}

}  // namespace
}  // namespace pellam::bus
