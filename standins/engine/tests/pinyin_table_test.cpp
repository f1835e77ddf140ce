// The stand-in library's pinyin table: the committed table romanises runs
// as the library writes them, and a damaged table is refused.
#include "standins/engine/pinyin_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/text/utf.h"
#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

namespace fs = std::filesystem;

TEST(PinyinTableTest, CommittedTableWritesTheLibrarysSyllables) {
  const PinyinTable table =
      PinyinTable::Load(fs::path(PELLAM_SOURCE_DIR) / "standins/engine/data/pinyin.txt");
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"中国人", u"zhong guo2 ren2"},  // tone 1 has no digit
      {u"女", u"nyu3"},                 // ü as the whole final
      {u"略", u"lve4"},                 // ü before e
      {u"去", u"qu4"},                  // after q written u
      {u"吗", u"ma5"},                  // neutral tone
      {u"你好。", u"ni3 hao3。"},       // units not in the table are copied, unspaced
      {u"A中B", u"AzhongB"},
      {u"", u""},
  };
  for (const auto& [run, pinyin] : cases) {
    EXPECT_EQ(table.Romanise(run), pinyin) << ToUtf8(run);
  }
}

TEST(PinyinTableTest, MissingOrDamagedTablesAreRefused) {
  const fs::path folder = fs::temp_directory_path() / "pinyin-table-test";
  fs::create_directories(folder);
  std::ofstream(folder / "no-tab.txt") << "zhong\n";
  std::ofstream(folder / "not-ascii.txt") << "zh\xC5\x8Dng\t\xE4\xB8\xAD\n";
  for (const char* name : {"missing.txt", "no-tab.txt", "not-ascii.txt"}) {
    try {
      PinyinTable::Load(folder / name);
      ADD_FAILURE() << name;
    } catch (const SdkError& e) {
      EXPECT_EQ(e.code(), kFileError) << name;
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace pellam::standins
