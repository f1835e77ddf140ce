/*
 * Checks how lines are read from, written to and added to text files on a real file system. Each
 * test puts raw bytes into a scratch folder, calls the tool, and compares the lines or the bytes
 * that result, so line endings are checked exactly. The failures tried here come back as false,
 * not as exceptions.
 */
#include "engine/server/binding/stdfile_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;

class StdfileToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    folder_ = fs::temp_directory_path() / ("stdfile-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Binary mode here and in Write keeps the platform from translating CR LF, which would hide a
  // wrong line ending.
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path folder_;
  StdfileTool tool_;
};

TEST_F(StdfileToolTest, ReadSkipsEmptyLinesAndAnUnendedLastLine) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Only an ended line counts: "a", an empty line, "b" and an unended "c" give a and b, and "only"
  // gives nothing. Either LF or CR LF ends a line, and a tab inside it is kept.
  const Case cases[] = {
      {"a\r\n\r\nb\r\nc", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"x\ty\r\n", {"x\ty"}},
      {"", {}},
      {"only", {}},
  };
  for (const Case& c : cases) {
    const fs::path path = folder_ / "list.txt";
    Write(path, c.bytes);
    std::vector<std::string> lines;
    EXPECT_TRUE(tool_.ReadLines(path, lines));
    EXPECT_EQ(lines, c.lines) << c.bytes;
  }
}

TEST_F(StdfileToolTest, MissingFileReadsAsFalse) {
  std::vector<std::string> lines;
  EXPECT_FALSE(tool_.ReadLines(folder_ / "missing.txt", lines));
  EXPECT_TRUE(lines.empty());
}

TEST_F(StdfileToolTest, WriteAndAppendEndLinesWithCrLf) {
  const fs::path path = folder_ / "out.txt";
  Write(path, "old contents\r\n");
  // Writing replaces the whole file, so nothing of the old contents may remain.
  EXPECT_TRUE(tool_.WriteLines(path, {"a", "b"}));
  EXPECT_EQ(Read(path), "a\r\nb\r\n");
  EXPECT_TRUE(tool_.AppendLines(path, {"c"}));
  EXPECT_EQ(Read(path), "a\r\nb\r\nc\r\n");
  const fs::path fresh = folder_ / "fresh.txt";
  // Appending creates the file when it is missing, as long as its folder exists.
  EXPECT_TRUE(tool_.AppendLines(fresh, {"x"}));
  EXPECT_EQ(Read(fresh), "x\r\n");
}

// The suite names its files in whatever case it likes: the file on disk is
// read, replaced and extended, and keeps its own name.
TEST_F(StdfileToolTest, NamesMatchTheFileOnDiskIgnoringCase) {
  fs::create_directories(folder_ / "Sub");
  const fs::path on_disk = folder_ / "Sub" / "TechDictsMapJCt.hninf";
  const fs::path named = folder_ / "SUB" / "techdictsmapjct.HNINF";
  Write(on_disk, "a\r\n");
  std::vector<std::string> lines;
  EXPECT_TRUE(tool_.ReadLines(named, lines));
  EXPECT_EQ(lines, std::vector<std::string>{"a"});
  EXPECT_TRUE(tool_.WriteLines(named, {"b"}));
  EXPECT_TRUE(tool_.AppendLines(named, {"c"}));
  EXPECT_EQ(Read(on_disk), "b\r\nc\r\n");
  // One entry at each level shows that no second folder or file was made under the other spelling.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "Sub"), fs::directory_iterator()), 1);
}

TEST_F(StdfileToolTest, WriteIntoAMissingFolderFailsAndCreatesNothing) {
  const fs::path path = folder_ / "no-such-folder" / "out.txt";
  EXPECT_FALSE(tool_.WriteLines(path, {"a"}));
  EXPECT_FALSE(tool_.AppendLines(path, {"a"}));
  EXPECT_FALSE(fs::exists(path.parent_path()));
}

}  // namespace
}  // namespace pellam::engine
