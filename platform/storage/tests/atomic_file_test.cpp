/*
 * Checks that WriteFileAtomically replaces a file as a whole or leaves the old one as it was. The
 * tests save into a fresh folder, read files back with ReadWholeFile and count the folder's
 * entries to notice a leftover temporary file. Failures are compared as the HRESULT carried by
 * StorageError. The last test runs a failing save in a forked child, so that its file-size limit
 * and signal setting never reach the test process.
 */
#include "platform/storage/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/storage/storage_error.h"
#include "platform/storage/tests/cfb_fixture.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

HRESULT WriteError(const fs::path& path, std::span<const BYTE> bytes) {
  try {
    WriteFileAtomically(path, bytes);
    return S_OK;
  } catch (const StorageError& e) {
    return e.hr();
  }
}

std::size_t EntryCount(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFileTest, CreatesAndReplacesKeepingPermissions) {
  auto dir = testing::TempDir();
  auto file = dir / "doc.cfb";
  const std::vector<BYTE> first = {1, 0, 2};
  WriteFileAtomically(file, first);
  EXPECT_EQ(ReadWholeFile(file), first);

  // Mode 0640, set between the two saves, shows that replacing the file carries over the mode of
  // the old one.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::vector<BYTE> second(100000, 7);
  WriteFileAtomically(file, second);
  EXPECT_EQ(ReadWholeFile(file), second);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntryCount(dir), 1u) << "no temporary file is left behind";
}

TEST(AtomicFileTest, ReplacesTheTargetOfASymbolicLink) {
  auto dir = testing::TempDir();
  fs::create_directory(dir / "real");
  WriteFileAtomically(dir / "real" / "doc.cfb", std::vector<BYTE>{1});
  // The link text is relative, so it resolves against the folder that holds the link, not the
  // working directory.
  fs::create_symlink("real/doc.cfb", dir / "link.cfb");
  WriteFileAtomically(dir / "link.cfb", std::vector<BYTE>{2});
  EXPECT_TRUE(fs::is_symlink(dir / "link.cfb"));
  EXPECT_EQ(ReadWholeFile(dir / "real" / "doc.cfb"), std::vector<BYTE>{2});
}

TEST(AtomicFileTest, ReportsMissingFilesAndFolders) {
  auto dir = testing::TempDir();
  EXPECT_EQ(WriteError(dir / "no-such-folder" / "x", std::vector<BYTE>{1}), STG_E_PATHNOTFOUND);
  try {
    ReadWholeFile(dir / "missing");
    ADD_FAILURE();
  } catch (const StorageError& e) {
    EXPECT_EQ(e.hr(), STG_E_FILENOTFOUND);
  }
}

// A child process saves a large file under a file-size limit. With SIGXFSZ
// ignored the write fails cleanly; with its default action the process dies
// in the middle of writing, as in a crash. Either way the old file stays.
TEST(AtomicFileTest, InterruptedSaveLeavesTheOldFile) {
  for (bool die : {false, true}) {
    SCOPED_TRACE(die ? "killed while writing" : "write fails");
    auto dir = testing::TempDir();
    auto file = dir / "doc.cfb";
    const std::vector<BYTE> old_bytes(1000, 1);
    WriteFileAtomically(file, old_bytes);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, die ? SIG_DFL : SIG_IGN);
      // The old 1000 bytes fit under 4096 but the new 1048576 do not, so the limit is hit while
      // the save is under way.
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      HRESULT hr = WriteError(file, std::vector<BYTE>(1 << 20, 2));
      // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
      // otherwise run or be flushed twice.
      _exit(hr == STG_E_MEDIUMFULL ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (die) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "expected STG_E_MEDIUMFULL";
      // Counted only in this case, since a killed process gets no chance to remove its temporary
      // file.
      EXPECT_EQ(EntryCount(dir), 1u) << "the temporary file is removed";
    }
    EXPECT_EQ(ReadWholeFile(file), old_bytes);
  }
}

}  // namespace
}  // namespace pellam
