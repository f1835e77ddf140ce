// The hive's change log stays bounded whatever the shape of the transactions.
#include "platform/registry/hive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

#include "platform/fs/suite_paths.h"

namespace {

using pellam::Hive;

TEST(HiveTest, ChangeLogStaysBoundedForTransactionsOfAnyLength) {
  Hive hive(pellam::SuiteRegistryFolder() / "change_log_test.db");
  const std::uint8_t data[] = {1, 2, 3, 4};
  // Two rows per transaction, starting on odd sequence numbers only.
  auto [a, b] = hive.Write([](Hive::Ops& ops) {
    return std::pair{ops.InsertKey(Hive::kRootId, u"", u"a"),
                     ops.InsertKey(Hive::kRootId, u"", u"b")};
  });
  for (int i = 0; i < 3 * Hive::kChangeLogLength; ++i) {
    hive.Write([&](Hive::Ops& ops) {
      ops.SetValue(a, u"A", u"v", 4, data);
      ops.SetValue(b, u"B", u"v", 4, data);
    });
  }
  auto [first, last] = hive.Read([](Hive::Ops& ops) {
    return std::pair{ops.FirstChange(), ops.LastChange()};
  });
  EXPECT_GT(last, 2 * Hive::kChangeLogLength);
  EXPECT_LE(last - first, Hive::kChangeLogLength + 64);
  EXPECT_EQ(hive.CheckIntegrity(), "ok");
}

// The hive, its log and its folder are this user's alone.
TEST(HiveTest, FilesAndFolderArePrivate) {
  const auto folder = pellam::SuiteRegistryFolder() / "private_test";
  std::filesystem::remove_all(folder);
  const auto file = folder / "user.db";
  Hive hive(file);
  auto mode = [](const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(file), 0600u);
  EXPECT_EQ(mode(std::filesystem::path(file).concat("-wal")), 0600u);
}

}  // namespace
