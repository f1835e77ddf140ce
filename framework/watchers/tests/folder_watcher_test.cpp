// Folder watches: one message per batch of matching changes anywhere in the
// tree, none for other extensions, none for changes made while paused, a
// report when the folder goes, and a destructor that ends a blocked read.
#include "framework/watchers/folder_watcher.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/watchers/tests/watch_test_support.h"

namespace pellam::framework {
namespace {

namespace fs = std::filesystem;
constexpr UINT kChanged = WM_APP + 1;

class FolderWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("folder_watcher_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "sub");
    thread_ = testing::OwnQueueThread();
    // An earlier test's watcher, gone now, may have left messages behind.
    testing::CountQueued(kChanged);
  }
  void TearDown() override { fs::remove_all(root_); }
  static void Touch(const fs::path& path) { std::ofstream(path) << "x"; }
  std::unique_ptr<FolderWatcher> Watch() {
    return std::make_unique<FolderWatcher>(root_, thread_, kChanged,
                                           std::vector<std::u16string>{u".Dic", u"."});
  }

  fs::path root_;
  DWORD thread_ = 0;
};

TEST_F(FolderWatcherTest, MatchingFilesAnywhereInTheTreeAreTold) {
  auto watcher = Watch();
  ASSERT_FALSE(watcher->failed());
  struct Case {
    fs::path file;
  } cases[] = {
      {"user.dic"},
      {"sub/UPPER.DIC"},
      {"README"},
      {"sub/new/deep.dic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    fs::create_directories((root_ / c.file).parent_path());
    Touch(root_ / c.file);
    EXPECT_TRUE(testing::WaitForMessage(kChanged));
    fs::remove(root_ / c.file);
    EXPECT_TRUE(testing::WaitForMessage(kChanged));
  }
}

TEST_F(FolderWatcherTest, OtherExtensionsAreNotToldAndABurstIsToldOnce) {
  auto watcher = Watch();
  // The sentinel after each group shows that everything before it was read.
  Touch(root_ / "other.txt");
  Touch(root_ / "a.dic.bak");
  Touch(root_ / "sentinel.dic");
  ASSERT_TRUE(testing::WaitForMessage(kChanged));
  EXPECT_EQ(testing::CountQueued(kChanged), 0);

  Touch(root_ / "first.txt");
  Touch(root_ / "second.dic");
  ASSERT_TRUE(testing::WaitForMessage(kChanged));
  Touch(root_ / "sentinel2.dic");
  ASSERT_TRUE(testing::WaitForMessage(kChanged));
  EXPECT_EQ(testing::CountQueued(kChanged), 0);
}

TEST_F(FolderWatcherTest, ChangesMadeWhilePausedAreNeverTold) {
  auto watcher = Watch();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    watcher->SetPaused(true);
    const fs::path own = root_ / ("own" + std::to_string(round) + ".dic");
    Touch(own);
    fs::remove(own);
    watcher->SetPaused(false);
    // Everything before the sentinel was read before it: one message, its own.
    Touch(root_ / ("sentinel" + std::to_string(round) + ".dic"));
    ASSERT_TRUE(testing::WaitForMessage(kChanged));
    EXPECT_EQ(testing::CountQueued(kChanged), 0);
  }
}

TEST_F(FolderWatcherTest, AFolderThatGoesAwayIsReported) {
  auto watcher = Watch();
  fs::remove_all(root_);
  ASSERT_TRUE(testing::WaitForMessage(kChanged));
  // The report follows the deletions' own messages; wait until it is set.
  while (!watcher->failed()) ASSERT_TRUE(testing::WaitForMessage(kChanged));
}

TEST_F(FolderWatcherTest, AMissingFolderFailsAtOnceAndDestructionEndsABlockedRead) {
  FolderWatcher missing(root_ / "none", thread_, kChanged, {u".dic"});
  EXPECT_TRUE(missing.failed());
  for (int i = 0; i < 20; ++i) Watch().reset();  // each joins a thread blocked in its read
}

}  // namespace
}  // namespace pellam::framework
