/*
 * Checks how environment variables decide where the suite's folders lie, and how private folders
 * and files are made and refused. Each test goes through the fixture's Set, which remembers the
 * value found before the first change, and TearDown puts those values back. The path tests compare
 * strings only, apart from one that writes a user-dirs.dirs file. The two private-storage tests
 * work on real files under Root(), clear their own folder first, and read permission bits through
 * ModeOf.
 */
#include "platform/fs/suite_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace pellam {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and restores them afterwards.
class EnvironmentTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  void Set(const std::string& name, const char* value) {
    // Only the first Set of a name records the old value. A test that sets XDG_DATA_HOME twice
    // would otherwise save its own first value and restore that.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      // An empty optional means the variable was unset, which TearDown must tell apart from one
      // set to an empty string. The text is copied because a later setenv may invalidate the
      // pointer from getenv.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }

  fs::path Root() const { return fs::path(::testing::TempDir()) / "suite_paths"; }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(EnvironmentTest, PellamHomeHoldsEverythingButTheBusFiles) {
  Set("PELLAM_HOME", "/demo/home");
  Set("XDG_DATA_HOME", "/xdg/data");
  Set("XDG_CONFIG_HOME", "/xdg/config");
  Set("XDG_RUNTIME_DIR", "/xdg/run");
  EXPECT_EQ(SuiteRegistryFolder(), fs::path("/demo/home/registry"));
  EXPECT_EQ(SuiteRuntimeFolder(), fs::path("/demo/home/run"));
  EXPECT_EQ(ShellFolderPath(ShellFolder::kPersonal), fs::path("/demo/home/Documents"));
  EXPECT_EQ(ShellFolderPath(ShellFolder::kAppData), fs::path("/demo/home/config"));
  EXPECT_EQ(ShellFolderPath(ShellFolder::kLocalAppData), fs::path("/demo/home/data"));
  // The D-Bus services folder follows XDG_DATA_HOME even while PELLAM_HOME is set; the
  // expectations above all move under PELLAM_HOME.
  EXPECT_EQ(DBusServicesFolder(), fs::path("/xdg/data/dbus-1/services"));
}

TEST_F(EnvironmentTest, XdgFoldersWithoutPellamHome) {
  Set("PELLAM_HOME", nullptr);
  Set("HOME", "/home/user");
  Set("XDG_DATA_HOME", "/xdg/data");
  Set("XDG_CONFIG_HOME", "/xdg/config");
  Set("XDG_RUNTIME_DIR", "/xdg/run");
  EXPECT_EQ(SuiteRegistryFolder(), fs::path("/xdg/config/pellam/registry"));
  EXPECT_EQ(SuiteRuntimeFolder(), fs::path("/xdg/run/pellam"));
  EXPECT_EQ(ShellFolderPath(ShellFolder::kAppData), fs::path("/xdg/config"));
  EXPECT_EQ(ShellFolderPath(ShellFolder::kLocalAppData), fs::path("/xdg/data"));
  EXPECT_EQ(ShellFolderPath(ShellFolder::kPersonal), fs::path("/home/user/Documents"));

  // Unset or relative values fall back to the defaults under the home folder.
  Set("XDG_DATA_HOME", "relative/data");
  Set("XDG_CONFIG_HOME", nullptr);
  Set("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(ShellFolderPath(ShellFolder::kLocalAppData), fs::path("/home/user/.local/share"));
  EXPECT_EQ(SuiteRegistryFolder(), fs::path("/home/user/.config/pellam/registry"));
  // Unlike the other two, the runtime fallback is not under HOME; the user id in its name keeps
  // users apart in the shared /tmp.
  EXPECT_EQ(SuiteRuntimeFolder(), fs::path("/tmp/pellam-" + std::to_string(getuid())));
}

TEST_F(EnvironmentTest, DocumentsFolderFromUserDirs) {
  fs::path config = Root() / "config";
  fs::create_directories(config);
  Set("PELLAM_HOME", nullptr);
  Set("HOME", "/home/user");
  Set("XDG_CONFIG_HOME", config.c_str());
  // The first two cases are accepted: a quoted value starting with $HOME, and a quoted absolute
  // path found after other lines. A relative value, an unquoted one and an empty file each give
  // Documents under HOME.
  struct Case {
    const char* file;
    const char* documents;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/user/Dokumente"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/data/docs\"\n",
       "/data/docs"},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", "/home/user/Documents"},
      {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", "/home/user/Documents"},
      {"", "/home/user/Documents"},
  };
  for (const auto& c : cases) {
    // Opening truncates the file, so each case replaces the one before. The temporary stream
    // closes at the end of the statement, which puts the text on disk before the next line looks
    // for it.
    std::ofstream(config / "user-dirs.dirs") << c.file;
    EXPECT_EQ(ShellFolderPath(ShellFolder::kPersonal), fs::path(c.documents)) << c.file;
  }
}

mode_t ModeOf(const fs::path& path) {
  // lstat describes a link itself rather than its target. The mask drops the file type, so a
  // regular file's 0100600 becomes 0600.
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(EnvironmentTest, RuntimeFolderIsCreatedPrivateAndRefusedWhenNotOurs) {
  const fs::path home = Root() / "private";
  // Leftovers of an earlier run must go, or the modes below would not show what creation itself
  // sets.
  fs::remove_all(home);
  Set("PELLAM_HOME", home.c_str());
  const fs::path run = PrivateRuntimeFolder();
  EXPECT_EQ(run, home / "run");
  EXPECT_EQ(ModeOf(home), 0700u);
  EXPECT_EQ(ModeOf(run), 0700u);

  // Others may enter it.
  fs::permissions(run, fs::perms(0755));
  // A folder with mode 0755 is refused, not repaired, whereas OpenPrivateFile tightens a file's
  // mode in the next test.
  EXPECT_THROW(PrivateRuntimeFolder(), fs::filesystem_error);
  // A link to a folder of ours.
  fs::remove_all(run);
  fs::create_directory(home / "elsewhere");
  // With mode 0700 and our own user as owner, the target is acceptable in itself, so the link is
  // what causes the refusal.
  fs::permissions(home / "elsewhere", fs::perms(0700));
  fs::create_directory_symlink(home / "elsewhere", run);
  EXPECT_THROW(PrivateRuntimeFolder(), fs::filesystem_error);
  fs::remove(run);
  // Another user's folder (only root can make one here).
  if (::getuid() == 0) {
    fs::create_directory(run);
    fs::permissions(run, fs::perms(0700));
    // If chown failed, the folder would still be ours and the next expectation would mean nothing,
    // so the test stops here.
    ASSERT_EQ(::chown(run.c_str(), 65534, 65534), 0);
    EXPECT_THROW(PrivateRuntimeFolder(), fs::filesystem_error);
    fs::remove(run);
  }
  // Once the refused entry is gone the call succeeds again, so an earlier refusal leaves no
  // lasting effect.
  EXPECT_EQ(PrivateRuntimeFolder(), run);
}

TEST_F(EnvironmentTest, PrivateFilesAreOpenedNeverThroughALink) {
  const fs::path home = Root() / "files";
  fs::remove_all(home);
  CreatePrivateFolders(home);
  const fs::path file = home / "data";
  ::close(OpenPrivateFile(file, O_CREAT));
  EXPECT_EQ(ModeOf(file), 0600u);
  // A file that others could read becomes private when opened.
  fs::permissions(file, fs::perms(0644));
  ::close(OpenPrivateFile(file, 0));
  EXPECT_EQ(ModeOf(file), 0600u);
  // The target has just been opened successfully, so the exception below comes from the link, even
  // though it leads to a good file.
  fs::create_symlink(file, home / "link");
  EXPECT_THROW(OpenPrivateFile(home / "link", O_CREAT), fs::filesystem_error);
}

TEST_F(EnvironmentTest, NoHomeNamesNoShellFolder) {
  Set("PELLAM_HOME", nullptr);
  Set("HOME", nullptr);
  Set("XDG_CONFIG_HOME", nullptr);
  Set("XDG_DATA_HOME", nullptr);
  for (ShellFolder folder :
       {ShellFolder::kPersonal, ShellFolder::kAppData, ShellFolder::kLocalAppData}) {
    EXPECT_EQ(FindShellFolderPath(folder), std::nullopt) << static_cast<int>(folder);
  }
  // Where FindShellFolderPath reports nullopt, ShellFolderPath still returns a path, as if the
  // home folder were the root.
  EXPECT_EQ(ShellFolderPath(ShellFolder::kPersonal), fs::path("/Documents"));
  // One named source is enough.
  Set("XDG_DATA_HOME", "/xdg/data");
  EXPECT_EQ(FindShellFolderPath(ShellFolder::kLocalAppData), fs::path("/xdg/data"));
  Set("HOME", "/home/user");
  EXPECT_EQ(FindShellFolderPath(ShellFolder::kPersonal), fs::path("/home/user/Documents"));
  EXPECT_EQ(FindShellFolderPath(ShellFolder::kAppData), fs::path("/home/user/.config"));
}

}  // namespace
}  // namespace pellam
