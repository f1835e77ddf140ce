#include "common/paths/user_data_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;

class UserDataPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear();
    scratch_ = fs::temp_directory_path() / ("userpaths-" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
    documents_ = ShellFolderPath(ShellFolder::kPersonal);
    fs::remove_all(documents_);
  }
  void TearDown() override {
    Clear();
    fs::remove_all(scratch_);
    fs::remove_all(documents_);
  }
  static void Clear() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      RegDeleteTree(root, std::u16string(kProductInfoKey).c_str());
    }
  }
  static void Set(HKEY root, std::u16string_view name, const std::string& value) {
    auto key = RegKey::Create(root, kProductInfoKey);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteString(name, ToUtf16(value)), ERROR_SUCCESS);
  }

  fs::path scratch_;
  fs::path documents_;
};

TEST_F(UserDataPathsTest, UserRootWithMachineRelativePath) {
  const std::string root = (scratch_ / "F").string();
  Set(HKEY_CURRENT_USER, u"UserPathRoot", root);
  Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", "R\\S");
  const std::string folder = GetUserDataFolder("JCtTranslation\\TMA");
  EXPECT_EQ(folder, root + "/R/S/JCtTranslation/TMA");
  EXPECT_TRUE(fs::is_directory(folder)) << "every missing folder is created";
}

TEST_F(UserDataPathsTest, FallsBackToTheDocumentsFolder) {
  // Without the per-user root the documents folder is the base.
  Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", "R");
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), (documents_ / "R" / "JCtTranslation").string());
  // Without the per-machine relative path: documents folder + sub.
  Clear();
  Set(HKEY_CURRENT_USER, u"UserPathRoot", (scratch_ / "F").string());
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), (documents_ / "JCtTranslation").string());
  EXPECT_TRUE(fs::is_directory(documents_ / "JCtTranslation"));
}

TEST_F(UserDataPathsTest, LongRootIsReadWhole) {
  std::string root = (scratch_ / std::string(200, 'a') / std::string(200, 'b')).string();
  Set(HKEY_CURRENT_USER, u"UserPathRoot", root);
  Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", "");
  EXPECT_EQ(ReadUserPathRoot(), root + "/");
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), root + "/JCtTranslation");
}

TEST_F(UserDataPathsTest, UncreatableFoldersFallBackThenGiveEmpty) {
  std::ofstream(scratch_ / "file") << "not a folder";
  Set(HKEY_CURRENT_USER, u"UserPathRoot", (scratch_ / "file").string());
  Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", "R");
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), (documents_ / "R" / "JCtTranslation").string());
  fs::remove_all(documents_);
  fs::create_directories(documents_.parent_path());
  std::ofstream(documents_) << "not a folder either";
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), "");
}

TEST_F(UserDataPathsTest, ModuleFolder) {
  const std::string folder = ModuleFolderPathA();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ModuleFolderPathA("x.txt"), folder + "/x.txt");
}

}  // namespace
}  // namespace pellam::engine
