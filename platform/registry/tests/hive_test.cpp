// The hive's change log stays bounded whatever the shape of the transactions.
#include "platform/registry/hive.h"

#include <gtest/gtest.h>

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

}  // namespace
