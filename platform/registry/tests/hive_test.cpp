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

// The hive, its log, its notify file and its folder are this user's alone,
// also when an earlier version left them open to others.
TEST(HiveTest, FilesAndFolderArePrivate) {
  const auto folder = pellam::SuiteRegistryFolder() / "private_test";
  std::filesystem::remove_all(folder);
  const auto file = folder / "user.db";
  auto mode = [](const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  };
  const std::pair<std::filesystem::path, unsigned> parts[] = {
      {folder, 0700u},
      {file, 0600u},
      {std::filesystem::path(file).concat("-wal"), 0600u},
      {std::filesystem::path(file).concat("-shm"), 0600u},
      {std::filesystem::path(file).concat(".notify"), 0600u},
  };
  Hive first(file);
  first.Write([](Hive::Ops& ops) { ops.InsertKey(Hive::kRootId, u"", u"a"); });
  for (const auto& [path, want] : parts) EXPECT_EQ(mode(path), want) << path;
  // As an earlier version left them, while the first connection keeps the
  // log files in place.
  for (const auto& [path, want] : parts) ::chmod(path.c_str(), want == 0700u ? 0755 : 0644);
  Hive second(file);
  for (const auto& [path, want] : parts) EXPECT_EQ(mode(path), want) << "reopened " << path;
}

}  // namespace
