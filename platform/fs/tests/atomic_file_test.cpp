/*
 * Checks whole-file writes, reads and copies on a real file system, above all what is left after a
 * failure. Each test works in a folder of its own from FreshFolder, so EntryCount can reveal a
 * forgotten temporary file next to the target. ErrorOf turns a thrown system_error into its
 * number, which lets failures be compared with errno values. Threads show that competing writers
 * do not mix their bytes, and a forked child shows what a save cut short leaves behind.
 */
#include "platform/fs/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <system_error>
#include <thread>

#include "platform/fs/file_times.h"
#include "platform/sys/time.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

// A fresh, empty folder for one test.
fs::path FreshFolder() {
  // The counter separates folders within one run; remove_all clears what an earlier run left under
  // the same number.
  static int counter = 0;
  fs::path dir = fs::path(::testing::TempDir()) / ("atomic." + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The errno a call fails with, or 0.
template <typename F>
int ErrorOf(F&& f) {
  // filesystem_error is a system_error and is caught too. Other exceptions pass through and fail
  // the test.
  try {
    f();
    return 0;
  } catch (const std::system_error& e) {
    return e.code().value();
  }
}

std::size_t EntryCount(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFileTest, CreatesPrivateAndReplacesKeepingPermissions) {
  auto dir = FreshFolder();
  auto file = dir / "doc.cfb";
  const std::vector<BYTE> first = {1, 0, 2};
  WriteFileAtomically(file, first);
  EXPECT_EQ(ReadWholeFile(file), first);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Mode 0640 differs from the 0600 of a new file, so the next check can tell a kept mode from a
  // fresh one.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::vector<BYTE> second(100000, 7);
  WriteFileAtomically(file, second);
  EXPECT_EQ(ReadWholeFile(file), second);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntryCount(dir), 1u) << "no temporary file is left behind";

  WriteFileAtomically(file, std::string_view("text"));
  EXPECT_EQ(ReadWholeFile(file), (std::vector<BYTE>{'t', 'e', 'x', 't'}));
  // An empty view must leave an empty file rather than fail or keep the old text.
  WriteFileAtomically(file, std::string_view());
  EXPECT_TRUE(ReadWholeFile(file).empty());
}

TEST(AtomicFileTest, ReplacesTheTargetOfASymbolicLink) {
  auto dir = FreshFolder();
  fs::create_directory(dir / "real");
  WriteFileAtomically(dir / "real" / "doc.cfb", std::vector<BYTE>{1});
  // The link's target is relative to the link's own folder, not the current one. Renaming a new
  // file over link.cfb would replace the link, hence the is_symlink check.
  fs::create_symlink("real/doc.cfb", dir / "link.cfb");
  WriteFileAtomically(dir / "link.cfb", std::vector<BYTE>{2});
  EXPECT_TRUE(fs::is_symlink(dir / "link.cfb"));
  EXPECT_EQ(ReadWholeFile(dir / "real" / "doc.cfb"), std::vector<BYTE>{2});
}

TEST(AtomicFileTest, ReportsTheSystemsReason) {
  auto dir = FreshFolder();
  fs::create_directory(dir / "folder");
  const std::vector<BYTE> one{1};
  struct Case {
    const char* what;
    std::function<void()> call;
    int error;
  } cases[] = {
      {"write into a missing folder",
       [&] { WriteFileAtomically(dir / "no-such-folder" / "x", one); }, ENOENT},
      {"read a missing file", [&] { ReadWholeFile(dir / "missing"); }, ENOENT},
      {"read a folder", [&] { ReadWholeFile(dir / "folder"); }, EISDIR},
      {"replace a folder", [&] { WriteFileAtomically(dir / "folder", one); }, EISDIR},
  };
  // The calls run here, not when the table is built. Only "folder" may remain afterwards, so one
  // count covers all the failures.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
  EXPECT_EQ(EntryCount(dir), 1u) << "no temporary file is left behind";
}

TEST(AtomicFileTest, ConcurrentWritersLeaveOneWhole) {
  auto dir = FreshFolder();
  auto file = dir / "shared.txt";
  {
    std::vector<std::jthread> writers;
    // Every writer fills its 5000 bytes with its own number, so a mixture of two writes shows up
    // as unequal bytes. `w` is captured by value because the loop changes it; the threads are
    // joined where the block ends.
    for (BYTE w = 0; w < 4; ++w) {
      writers.emplace_back([&, w] {
        for (int i = 0; i < 50; ++i) WriteFileAtomically(file, std::vector<BYTE>(5000, w));
      });
    }
  }
  auto bytes = ReadWholeFile(file);
  ASSERT_EQ(bytes.size(), 5000u);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), bytes[0]), 5000);
  EXPECT_EQ(EntryCount(dir), 1u);
}

// A child process saves a large file under a file-size limit. With SIGXFSZ
// ignored the write fails cleanly; with its default action the process dies
// in the middle of writing, as in a crash. Either way the old file stays.
TEST(AtomicFileTest, InterruptedSaveLeavesTheOldFile) {
  for (bool die : {false, true}) {
    SCOPED_TRACE(die ? "killed while writing" : "write fails");
    auto dir = FreshFolder();
    auto file = dir / "doc.cfb";
    const std::vector<BYTE> old_bytes(1000, 1);
    WriteFileAtomically(file, old_bytes);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, die ? SIG_DFL : SIG_IGN);
      // The 4096-byte limit lies between the old 1000 bytes and the new 1 MiB, so the save cannot
      // complete. Set in the child, it leaves the parent's own writes alone.
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      int error = ErrorOf([&] { WriteFileAtomically(file, std::vector<BYTE>(1 << 20, 2)); });
      // _exit skips the exit handlers and buffered output that the child inherited from the test
      // program.
      _exit(error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A killed process cannot tidy up, so leftovers are ruled out only for the write that fails.
    if (die) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "expected EFBIG";
      EXPECT_EQ(EntryCount(dir), 1u) << "the temporary file is removed";
    }
    EXPECT_EQ(ReadWholeFile(file), old_bytes);
  }
}

TEST(CopyFileTest, CopiesBytesOwnersPermissionsAndWriteTime) {
  auto dir = FreshFolder();
  const std::vector<BYTE> bytes(200000, 9);
  WriteFileAtomically(dir / "source", bytes);
  // Mode 0440 should arrive as 0400: the owner's bits are kept and the group's dropped. The old
  // write time cannot be mistaken for the moment of copying.
  fs::permissions(dir / "source", fs::perms::owner_read | fs::perms::group_read);
  FILETIME old_time = FileTimeFromTicks(132060258000000000);
  ASSERT_TRUE(SetFileTimes(dir / "source", nullptr, &old_time));

  for (CopyMode mode : {CopyMode::kFailIfExists, CopyMode::kReplace}) {
    // Neither name exists yet, so this also shows that kReplace accepts a missing target. With the
    // source that makes 3 entries.
    auto target = dir / (mode == CopyMode::kReplace ? "replaced" : "new");
    CopyFileAtomically(dir / "source", target, mode);
    EXPECT_EQ(ReadWholeFile(target), bytes);
    // The copy is this user's alone.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read);
    EXPECT_EQ(FileTimeTicks(GetFileTimes(target)->last_write), FileTimeTicks(old_time));
  }
  EXPECT_EQ(EntryCount(dir), 3u) << "no temporary file is left behind";
}

TEST(CopyFileTest, NoOverwriteKeepsAnExistingTarget) {
  auto dir = FreshFolder();
  WriteFileAtomically(dir / "source", std::string_view("new"));
  WriteFileAtomically(dir / "target", std::string_view("old"));
  EXPECT_EQ(ErrorOf([&] {
              CopyFileAtomically(dir / "source", dir / "target", CopyMode::kFailIfExists);
            }),
            EEXIST);
  EXPECT_EQ(ReadWholeFile(dir / "target"), (std::vector<BYTE>{'o', 'l', 'd'}));
  // Even a dangling symbolic link is a name that exists.
  fs::create_symlink("nowhere", dir / "link");
  // fs::exists would follow the link and report nothing there, so it could not stand in for this
  // check.
  EXPECT_EQ(ErrorOf([&] {
              CopyFileAtomically(dir / "source", dir / "link", CopyMode::kFailIfExists);
            }),
            EEXIST);

  CopyFileAtomically(dir / "source", dir / "target", CopyMode::kReplace);
  EXPECT_EQ(ReadWholeFile(dir / "target"), (std::vector<BYTE>{'n', 'e', 'w'}));
  EXPECT_EQ(ErrorOf([&] {
              CopyFileAtomically(dir / "missing", dir / "other", CopyMode::kFailIfExists);
            }),
            ENOENT);
  EXPECT_FALSE(fs::exists(dir / "other"));
  // These are source, target and link; the failed copies added nothing.
  EXPECT_EQ(EntryCount(dir), 3u);
}

// Two processes copy to one name without overwriting: exactly one wins.
TEST(CopyFileTest, NoOverwriteRaceHasOneWinner) {
  auto dir = FreshFolder();
  WriteFileAtomically(dir / "a", std::vector<BYTE>(300000, 'a'));
  WriteFileAtomically(dir / "b", std::vector<BYTE>(300000, 'b'));
  for (int round = 0; round < 10; ++round) {
    auto target = dir / ("target" + std::to_string(round));
    int failures = 0;
    {
      std::vector<std::jthread> copiers;
      std::atomic<int> failed{0};
      for (const char* source : {"a", "b"}) {
        copiers.emplace_back([&, source] {
          // Only EEXIST counts as losing; another error is not counted as a lost race.
          if (ErrorOf([&] {
                CopyFileAtomically(dir / source, target, CopyMode::kFailIfExists);
              }) == EEXIST) {
            ++failed;
          }
        });
      }
      // clear() joins both threads. It must come before the count is read, and before `failed` is
      // destroyed, which happens ahead of `copiers` because it was declared later.
      copiers.clear();
      failures = failed;
    }
    EXPECT_EQ(failures, 1);
    auto bytes = ReadWholeFile(target);
    ASSERT_EQ(bytes.size(), 300000u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), bytes[0]), 300000);
  }
}

}  // namespace
}  // namespace pellam
