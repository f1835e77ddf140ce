// Queueing files and folders: which jobs a path becomes and where their
// outputs go, for a table of folder trees (links, an output folder inside
// the walked tree, names with "*" and "?", unreadable entries), the chosen
// result folder of the settings, and the numbered output folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "batch/app/job_queuer.h"
#include "batch/documents/vantrel_pref_file.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;

// One call of the queuer's job callback, with paths made relative so that expectations don't
// depend on the temporary folder.
struct QueuedJob {
  std::string source;  // relative to the test's root
  std::string output;  // likewise; empty: next to the source
  bool folder_mode;
  // All three members take part, so jobs of one source that differ only in their output stay
  // separate entries of a std::set.
  bool operator<(const QueuedJob& o) const {
    return std::tie(source, output, folder_mode) < std::tie(o.source, o.output, o.folder_mode);
  }
  bool operator==(const QueuedJob&) const = default;
};

// Lets a failed EXPECT_EQ print the jobs readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const QueuedJob& job) {
  return out << job.source << " -> " << job.output << (job.folder_mode ? " (folder)" : "");
}

class JobQueuerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders;
    // remove_all clears what an earlier process with the same id may have left.
    root_ = fs::temp_directory_path() / ("job_queuer_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The result-folder setting is stored outside root_, so a value from an earlier test would
    // otherwise redirect this one's outputs.
    SetDesignatedFolder(false, "");
  }
  void TearDown() override {
    std::error_code error;
    // A folder without permissions can't be listed and so can't be emptied, so access comes back
    // before remove_all. Tests without a "locked" folder make this call fail, which the error_code
    // absorbs.
    fs::permissions(root_ / "tree" / "locked", fs::perms::owner_all, error);
    fs::remove_all(root_, error);
  }

  void Write(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "Hello.\n";
  }
  // Works on the path's text alone and resolves no link, so a job queued through
  // tree/file_link.txt keeps that name. An empty output stays empty, which the expected jobs read
  // as "next to the source".
  std::string Relative(const fs::path& path) const {
    if (path.empty()) return "";
    return fs::path(path).lexically_relative(root_).string();
  }
  void SetDesignatedFolder(bool on, const std::string& folder) {
    VantrelPrefFile prefs;
    ASSERT_EQ(prefs.SetDWORD(vantrel_pref::kSaveDesignateFolder, on ? 1 : 0), ERROR_SUCCESS);
    ASSERT_EQ(prefs.SetString(vantrel_pref::kSaveTranslationFolder, folder), ERROR_SUCCESS);
  }

  // The callbacks only record: no translation runs and no output file is written. They hold
  // `this`, so the queuer must not outlive the fixture. Since jobs_ is a set, two identical jobs
  // count as one.
  JobQueuer MakeQueuer() {
    return JobQueuer({[this](int, const fs::path& source, const fs::path& output,
                             const std::string&, bool folder_mode) {
                        jobs_.insert({Relative(source), Relative(output), folder_mode});
                      },
                      [] { return std::u16string(u"English"); }});
  }
  // Every folder under the root, relative to it.
  std::set<std::string> Folders() const {
    std::set<std::string> folders;
    // The iterator does not enter linked folders by default, so the "loop" link can't trap it.
    // is_directory() follows a link, hence the separate is_symlink() test.
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::end(it); ++it) {
      if (it->is_directory() && !it->is_symlink()) folders.insert(Relative(it->path()));
    }
    return folders;
  }

  fs::path root_;
  std::set<QueuedJob> jobs_;
};

TEST_F(JobQueuerTest, AFolderTreeGoesIntoTranslatedOutputFolders) {
  Write("tree/a.txt");
  Write("tree/Old/b.txt");
  Write("tree/star*name?.txt");
  fs::create_directories(root_ / "tree" / "empty");
  fs::create_directories(root_ / "elsewhere");
  Write("elsewhere/c.txt");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "tree" / "folder_link");
  // This link leads back to an ancestor, so a walk that followed linked folders would go round in
  // circles.
  fs::create_directory_symlink(root_ / "tree", root_ / "tree" / "Old" / "loop");
  fs::create_symlink(root_ / "elsewhere" / "c.txt", root_ / "tree" / "file_link.txt");
  // A folder that cannot be read adds nothing (unless we are root).
  fs::create_directories(root_ / "tree" / "locked");
  Write("tree/locked/secret.txt");
  fs::permissions(root_ / "tree" / "locked", fs::perms::none);
  // Permissions don't stop root from reading the folder, so the expectation follows what this
  // process can really do.
  const bool locked_readable = ::access((root_ / "tree" / "locked").c_str(), R_OK) == 0;

  JobQueuer queuer = MakeQueuer();
  queuer.QueueFileOrFolder(-1, root_ / "tree", "");

  const std::string out = "(E) Translation of tree";
  std::set<QueuedJob> expected = {
      {"tree/a.txt", out + "/a.txt", true},
      {"tree/Old/b.txt", out + "/Old/(E) Translation of Old/b.txt", true},
      {"tree/star*name?.txt", out + "/star*name?.txt", true},
      {"tree/file_link.txt", out + "/file_link.txt", true},
  };
  if (locked_readable) {
    expected.insert(
        {"tree/locked/secret.txt", out + "/locked/(E) Translation of locked/secret.txt", true});
  }
  EXPECT_EQ(jobs_, expected);
  // Output folders only where the tree has real folders; links not walked.
  for (const std::string& folder :
       {out, out + "/Old/(E) Translation of Old", out + "/empty/(E) Translation of empty"}) {
    EXPECT_TRUE(Folders().count(folder)) << folder;
  }
  EXPECT_FALSE(Folders().count(out + "/folder_link")) << "a linked folder is not followed";
  EXPECT_FALSE(fs::exists(root_ / out / "Old" / "loop")) << "nor a link back up the tree";
  EXPECT_FALSE(fs::exists(root_ / "*")) << "no pattern is expanded";
}

TEST_F(JobQueuerTest, AFolderQueuedAgainGetsANumberedOutputFolder) {
  Write("Report/a.txt");
  JobQueuer queuer = MakeQueuer();
  queuer.QueueFileOrFolder(-1, root_ / "Report", "");
  // The trailing slash must not change the name, although the last component of "Report/" is
  // empty.
  queuer.QueueFileOrFolder(-1, root_ / "Report/", "");
  // The temporary stream closes at the end of the statement, so the file exists before the third
  // call. The calls then get no number, 1 and 3, as 2 is taken by something that isn't even a
  // folder.
  std::ofstream(root_ / "(E) Translation of Report 2") << "a file takes the name";
  queuer.QueueFileOrFolder(-1, root_ / "Report", "");
  const std::set<QueuedJob> expected = {
      {"Report/a.txt", "(E) Translation of Report/a.txt", true},
      {"Report/a.txt", "(E) Translation of Report 1/a.txt", true},
      {"Report/a.txt", "(E) Translation of Report 3/a.txt", true},
  };
  EXPECT_EQ(jobs_, expected);
}

TEST_F(JobQueuerTest, AnOutputFolderInsideTheWalkedTreeIsNotEntered) {
  Write("docs/a.txt");
  Write("docs/sub/b.txt");
  // The chosen result folder lies inside the folder being translated.
  SetDesignatedFolder(true, (root_ / "docs" / "out").string());
  JobQueuer queuer = MakeQueuer();
  queuer.QueueFileOrFolder(-1, root_ / "docs", "");
  const std::string out = "docs/out/(E) Translation of docs";
  const std::set<QueuedJob> expected = {
      {"docs/a.txt", out + "/a.txt", true},
      {"docs/sub/b.txt", out + "/sub/(E) Translation of sub/b.txt", true},
  };
  EXPECT_EQ(jobs_, expected);
}

TEST_F(JobQueuerTest, AFileGoesNextToItselfOrIntoTheChosenFolder) {
  Write("a/b.txt");
  // One queuer serves all four calls while the setting changes between them, so the setting must
  // be read for each file and not just once at construction.
  JobQueuer queuer = MakeQueuer();
  queuer.QueueFileOrFolder(-1, root_ / "a" / "b.txt", "");
  queuer.QueueFileOrFolder(-1, root_ / "missing*.txt", "");  // fails when it runs
  SetDesignatedFolder(true, "");  // no folder named: as if none were chosen
  queuer.QueueFile(-1, root_ / "a" / "b.txt", "");
  SetDesignatedFolder(true, (root_ / "Out").string());
  queuer.QueueFile(-1, root_ / "a" / "b.txt", "");
  // Four calls leave three entries: with the choice on but no folder named, a/b.txt yields the
  // same job as the first call. An output other than empty there would show up as a fourth entry.
  const std::set<QueuedJob> expected = {
      {"a/b.txt", "", false},
      {"missing*.txt", "", false},
      {"a/b.txt", "Out/b.txt", false},
  };
  EXPECT_EQ(jobs_, expected);
  // Even "Out", the target of the last job, is not created at this point.
  EXPECT_EQ(Folders(), (std::set<std::string>{"a"})) << "queueing a file makes no folder";
}

TEST_F(JobQueuerTest, TheRootFolderCannotBeQueued) {
  JobQueuer queuer = MakeQueuer();
  EXPECT_THROW(queuer.QueueFileOrFolder(-1, "/", ""), IllegalFolderException);
  // The refusal comes before anything below "/" has been queued.
  EXPECT_TRUE(jobs_.empty());
}

}  // namespace
}  // namespace pellam::batch
