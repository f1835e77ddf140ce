/*
 * Checks path handling against real folders: finding names while ignoring case, converting between
 * backslash and native paths, locating the running program and creating folder chains. The fixture
 * rebuilds a small tree of mixed-case names before each of its tests, and resolved paths are
 * expected in the spelling of that tree.
 */
#include "platform/fs/file_paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pellam {
namespace {

namespace fs = std::filesystem;

class ResolvePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / "resolve";
    fs::remove_all(root_);
    for (const char* file : {"User/_PellamUser.zdmjct", "User/Sub Dir/File.TXT", "Twin/abc",
                             "Twin/ABC", "Wide/ＦＵＬＬ.txt", "Accent/Ärger.txt"}) {
      fs::create_directories((root_ / file).parent_path());
      std::ofstream(root_ / file) << file;
    }
  }

  fs::path root_;
};

TEST_F(ResolvePathTest, FindsEachPartIgnoringCase) {
  // Otherwise Twin/abc and Twin/ABC would be a single file, and the table below would prove
  // nothing.
  ASSERT_FALSE(fs::exists(root_ / "user")) << "the file system must be case-sensitive";
  struct Case {
    const char* given;
    const char* resolved;
  } cases[] = {
      {"User/_PellamUser.zdmjct", "User/_PellamUser.zdmjct"},
      {"USER/_PELLAMUSER.ZDMJCT", "User/_PellamUser.zdmjct"},
      {"user/sub dir/file.txt", "User/Sub Dir/File.TXT"},
      {"user/SUB DIR", "User/Sub Dir"},
      {"Twin/abc", "Twin/abc"},
      {"Twin/ABC", "Twin/ABC"},
      {"twin/Abc", "Twin/ABC"},  // two candidates: the first in byte order
      {"wide/ｆｕｌｌ.TXT", "Wide/ＦＵＬＬ.txt"},
      {"ACCENT/ärger.TXT", "Accent/Ärger.txt"},
      {"user/./SUB DIR/../_pellamuser.zdmjct", "User/./Sub Dir/../_PellamUser.zdmjct"},
      // From the first part that matches nothing, the rest stays as given.
      {"USER/New File.txt", "User/New File.txt"},
      {"USER/NewDir/file.txt", "User/NewDir/file.txt"},
      {"Nothing/user", "Nothing/user"},
  };
  // An exact name wins, so Twin/abc stays as it is. twin/Abc has none, and ABC is taken before abc
  // because 'A' (0x41) sorts before 'a' (0x61).
  for (const auto& c : cases) {
    EXPECT_EQ(ResolvePathIgnoringCase(root_ / c.given), root_ / c.resolved) << c.given;
  }
}

TEST_F(ResolvePathTest, RelativePathsResolveAgainstTheCurrentFolder) {
  fs::path old = fs::current_path();
  // The current folder belongs to the whole process, so it is put back for later tests. The result
  // stays relative, like the argument.
  fs::current_path(root_);
  EXPECT_EQ(ResolvePathIgnoringCase("USER/sub dir"), fs::path("User/Sub Dir"));
  fs::current_path(old);
}

TEST(NativePathTest, BackslashesBecomeSeparators) {
  struct Case {
    std::u16string given;
    const char* native;
  } cases[] = {
      {u"dir\\sub\\file.txt", "dir/sub/file.txt"},
      {u".\\file", "./file"},
      {u"/already/native", "/already/native"},
      {u"日本語\\ファイル.txt", "日本語/ファイル.txt"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NativePath(c.given), fs::path(c.native));
    // WidePath does not bring backslashes back: both sides hold forward slashes.
    EXPECT_EQ(WidePath(fs::path(c.native)), NativePath(c.given).u16string());
  }
}

TEST(ProgramPathTest, IsThisTestProgram) {
  fs::path program = ProgramPath();
  EXPECT_TRUE(program.is_absolute());
  // Tied to the name of the test executable; renaming that breaks this line.
  EXPECT_EQ(program.filename(), "fs_tests");
  EXPECT_TRUE(fs::is_regular_file(program));
  EXPECT_EQ(ProgramFolder(), program.parent_path());
}

TEST(CreateFolderChainTest, CreatesWhatIsMissing) {
  fs::path root = fs::path(::testing::TempDir()) / "chain";
  fs::remove_all(root);
  fs::create_directories(root / "exists");
  std::ofstream(root / "file") << "x";
  struct Case {
    const char* folder;
    bool ok;
  } cases[] = {
      {"a/b/c/d", true},
      {"a/b", true},  // already there
      {"exists", true},
      {"exists/new/", true},
      {"file", false},
      {"file/below", false},
  };
  // The order counts: a/b exists because a/b/c/d came first. A plain file, as the goal or on the
  // way to it, gives false rather than an exception.
  for (const auto& c : cases) {
    EXPECT_EQ(CreateFolderChain(root / c.folder), c.ok) << c.folder;
    if (c.ok) EXPECT_TRUE(fs::is_directory(root / c.folder)) << c.folder;
  }
}

}  // namespace
}  // namespace pellam
