/*
 * Runs the file helpers against real files in a temporary folder: unique output names, path
 * joining and splitting, opening for reading or writing, and the exceptions that carry an errno
 * and a name. Each fixture test starts from an empty folder and checks what the call gives back,
 * some also what is left on disk. The last test needs no folder and throws the errors directly.
 */
#include "batch/documents/file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "batch/documents/file_exceptions.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;

class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart. Tests within one process
    // share the path, so it is emptied before use.
    folder_ = fs::temp_directory_path() / ("file_access_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the caller goes on.
  void Touch(const std::string& name, const std::string& bytes = "old") {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
};

TEST_F(FileAccessTest, ReservesTheFirstFreeNumberedNameWithoutTouchingExistingFiles) {
  Touch("a.txt");
  Touch("a0.txt");
  // Numbering starts at 0 after the plain name: a.txt and a0.txt are taken, so a1.txt is the first
  // free one.
  ReservedFile reserved = CreateUniqueOutputFile(folder_, "a", ".txt", 255, "wb");
  EXPECT_EQ(reserved.path, folder_ / "a1.txt");
  ASSERT_NE(reserved.stream, nullptr);
  std::fputs("new", reserved.stream.get());
  // The close writes out the buffered "new"; read earlier, a1.txt could still look empty.
  CloseFileChecked(std::move(reserved.stream));
  EXPECT_EQ(Read(folder_ / "a.txt"), "old");
  EXPECT_EQ(Read(folder_ / "a0.txt"), "old");
  EXPECT_EQ(Read(folder_ / "a1.txt"), "new");
}

TEST_F(FileAccessTest, NumberedNamesCutTheBaseToTheRoomLeft) {
  struct Case {
    std::vector<std::string> existing;
    std::string base;
    // Counts bytes with the extension included: 10 less 4 for ".txt" leaves 6, and one digit
    // leaves 5 for the base. Two 日 would need 6, so one stays.
    std::size_t max;
    std::string expected;
  } cases[] = {
      // room 6: the first try keeps the base, numbered ones cut it to 5.
      {{}, "abcdefgh", 10, "abcdefgh.txt"},
      {{"abcdefgh.txt"}, "abcdefgh", 10, "abcde0.txt"},
      {{"abcdefgh.txt", "abcde0.txt"}, "abcdefgh", 10, "abcde1.txt"},
      // A cut never splits a UTF-8 character: "日" is 3 bytes.
      {{"日日日.txt"}, "日日日", 10, "日0.txt"},
  };
  for (const Case& c : cases) {
    // Files left by the case before would take names and shift the expected number.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const std::string& name : c.existing) Touch(name);
    ReservedFile reserved = CreateUniqueOutputFile(folder_, c.base, ".txt", c.max, "wb");
    EXPECT_EQ(reserved.path.filename().string(), c.expected);
  }
}

TEST_F(FileAccessTest, AnOverLongNameFailsWithItsWholePathInsteadOfAShorterFile) {
  // The name comes to 304 bytes, under the 400 passed in, so the maximum given is not what refuses
  // it.
  const std::string base(300, 'x');
  try {
    CreateUniqueOutputFile(folder_, base, ".txt", 400, "wb");
    FAIL() << "created a file with a 304-byte name";
  } catch (const FileException& error) {
    EXPECT_EQ(error.info.code, ENAMETOOLONG);
    EXPECT_EQ(error.info.name, (folder_ / (base + ".txt")).string());
    EXPECT_NE(DescribeFileError(error.info).find(base), std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(folder_));

  // A path longer than the system takes is refused whole, not cut to one
  // that may name another file.
  Touch(std::string(255, 'y'));
  // The first 255 bytes of the last part name an existing file, so an open that cut the path there
  // would succeed.
  const std::string long_path = (folder_ / std::string(255, 'y')).string() + std::string(5000, 'z');
  try {
    OpenInputFile(long_path, "rb");
    FAIL() << "opened an over-long path";
  } catch (const FileException& error) {
    EXPECT_EQ(error.info.code, ENAMETOOLONG);
    EXPECT_EQ(error.info.name, long_path);
  }
}

TEST_F(FileAccessTest, JoinsAndSplitsPaths) {
  EXPECT_EQ(JoinPath("/out/", "a.txt"), fs::path("/out/a.txt"));
  EXPECT_EQ(JoinPath("/out", "a.txt"), fs::path("/out/a.txt"));
  // An empty folder adds no separator, which would turn a relative name into one under the root.
  EXPECT_EQ(JoinPath("", "a.txt"), fs::path("a.txt"));
  struct Case {
    std::string path, folder, name;
  } cases[] = {{"/in/a/b.txt", "/in/a/", "b.txt"},
               {"b.txt", "", "b.txt"},
               {"", "", ""},
               {"/in/", "/in/", ""}};
  for (const Case& c : cases) {
    std::string folder, name;
    // The folder keeps its closing slash, so folder and name put together give the path again.
    SplitFolderAndName(c.path, folder, name);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST_F(FileAccessTest, OpensAQuotedNameAndReportsAMissingFileByTheNameGiven) {
  Touch("in.txt", "text");
  // The quotes belong to the argument, not to the file's name, and have to go before the open.
  const std::string quoted = "\"" + (folder_ / "in.txt").string() + "\"";
  FilePtr file = OpenInputFile(quoted, "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FileLength(file.get()), 4);
  const std::string missing = (folder_ / "missing.txt").string();
  try {
    OpenInputFile(missing, "rb");
    FAIL();
  } catch (const FileException& error) {
    EXPECT_EQ(error.info.code, ENOENT);
    EXPECT_EQ(error.info.name, missing);
  }
}

TEST_F(FileAccessTest, AFileBeingReadIsNotOpenedForWritingNorTruncated) {
  Touch("in.txt", "keep me");
  const std::string path = (folder_ / "in.txt").string();
  FilePtr reader = OpenInputFile(path, "rb");
  // A plain "wb" open truncates at once, so the refusal has to come before the file is opened that
  // way.
  EXPECT_THROW(OpenInputFile(path, "wb"), FileAccessDenied);
  EXPECT_EQ(Read(path), "keep me");
  FilePtr second_reader = OpenInputFile(path, "rb");
  EXPECT_NE(second_reader, nullptr);
  // Readers share the file but keep writers out, so both let go before the write.
  reader.reset();
  second_reader.reset();
  FilePtr writer = OpenInputFile(path, "wb");
  EXPECT_THROW(OpenInputFile(path, "rb"), FileAccessDenied);
}

TEST(FileExceptionsTest, ErrnoChoosesTheClassAndTheNameIsKeptWhole) {
  const std::string long_name(300, 'n');
  EXPECT_THROW(ThrowFileError("f", EACCES), FileAccessDenied);
  EXPECT_THROW(ThrowFileError("f", EMFILE), TooManyFilesOpened);
  EXPECT_THROW(ThrowFileError("f", ENOSPC), FileNoSpaceError);
  try {
    ThrowFileError(long_name, EIO);
  } catch (const FileException& error) {
    EXPECT_EQ(error.info.code, EIO);
    EXPECT_EQ(error.info.name, long_name);
  }
}

}  // namespace
}  // namespace pellam::batch
