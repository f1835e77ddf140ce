/*
 * Turns environment variables into the folders the suite uses, and makes or checks the private
 * ones. EnvPath is the single reader of variables; where PELLAM_HOME applies it is asked before
 * the XDG variables, which come before a folder under HOME. The folder queries build a path
 * without looking whether it exists, while PrivateRuntimeFolder goes on to create it and then
 * checks what is really there.
 */
#include "platform/fs/suite_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace pellam {
namespace {

namespace fs = std::filesystem;

// An environment variable's value when set to an absolute path.
std::optional<fs::path> EnvPath(const char* name) {
  const char* value = std::getenv(name);
  // A relative or empty value counts as unset: PELLAM_HOME=data is ignored, so no result depends
  // on the current folder.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

fs::path Home() {
  if (auto home = EnvPath("HOME")) return *home;
  return fs::path("/");
}

fs::path XdgFolder(const char* name, const char* fallback_under_home) {
  if (auto path = EnvPath(name)) return *path;
  return Home() / fallback_under_home;
}

// The XDG folder when the variable or HOME names it.
std::optional<fs::path> NamedXdgFolder(const char* name, const char* fallback_under_home) {
  if (auto path = EnvPath(name)) return *path;
  // Home() is avoided here: its fallback "/" would make a folder look named when HOME is missing.
  if (auto home = EnvPath("HOME")) return *home / fallback_under_home;
  return std::nullopt;
}

std::optional<fs::path> PellamHome() {
  return EnvPath("PELLAM_HOME");
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line `XDG_DOCUMENTS_DIR="$HOME/Docs"`.
std::optional<fs::path> XdgDocumentsDir() {
  std::ifstream in(XdgFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  std::string line;
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    // The length test turns away a line holding just the 19-byte key, whose last quote is the
    // opening one; the count below would wrap round.
    if (!line.starts_with(kKey) || line.size() < kKey.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    // For $HOME/Docs, substr(5) leaves "/Docs". relative_path() drops the slash, because joining
    // an absolute path would discard Home().
    if (value.starts_with("$HOME")) return Home() / fs::path(value.substr(5)).relative_path();
    if (value.starts_with("/")) return fs::path(value);
  }
  return std::nullopt;
}

}  // namespace

fs::path SuiteRegistryFolder() {
  if (auto home = PellamHome()) return *home / "registry";
  return XdgFolder("XDG_CONFIG_HOME", ".config") / "pellam" / "registry";
}

fs::path SuiteRuntimeFolder() {
  if (auto home = PellamHome()) return *home / "run";
  if (auto runtime = EnvPath("XDG_RUNTIME_DIR")) return *runtime / "pellam";
  return fs::path("/tmp") / ("pellam-" + std::to_string(getuid()));
}

void CreatePrivateFolders(const fs::path& folder) {
  fs::path prefix;
  for (const auto& part : folder) {
    // /a/b is made as "/", "/a", "/a/b". EEXIST is passed over, also when another process was
    // quicker, and an existing folder keeps its mode.
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      throw fs::filesystem_error("cannot create folder", prefix,
                                 std::error_code(errno, std::generic_category()));
    }
  }
  // mkdir also gives EEXIST for a plain file of that name, so the end result is checked.
  if (!fs::is_directory(folder)) {
    throw fs::filesystem_error("not a folder", folder, std::make_error_code(std::errc::not_a_directory));
  }
}

fs::path PrivateRuntimeFolder() {
  const fs::path folder = SuiteRuntimeFolder();
  CreatePrivateFolders(folder);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    throw fs::filesystem_error("cannot inspect folder", folder,
                               std::error_code(errno, std::generic_category()));
  }
  // Creation leaves an existing folder's owner and mode alone, so both are checked afterwards.
  // lstat looks at a link itself, which then fails S_ISDIR. Mode 0750 & 077 gives 050 and is
  // refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    throw fs::filesystem_error("runtime folder not private to this user", folder,
                               std::make_error_code(std::errc::permission_denied));
  }
  return folder;
}

void MakePrivate(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
  // Masking keeps the owner's own bits: 0644 becomes 0600 and 0755 becomes 0700. A failing call is
  // not reported.
  if (st.st_uid == ::getuid() && (st.st_mode & 077) != 0) {
    ::chmod(path.c_str(), st.st_mode & 0700);
  }
}

int OpenPrivateFile(const fs::path& path, int flags) {
  // The mode 0600 matters when `flags` brings O_CREAT. O_NOFOLLOW makes the open fail if the last
  // part of the path is a link.
  const int fd = ::open(path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    throw fs::filesystem_error("cannot open file", path,
                               std::error_code(errno, std::generic_category()));
  }
  struct stat st {};
  // Working on the descriptor changes the very file that was opened, whatever the name leads to by
  // now.
  if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) != 0) {
    ::fchmod(fd, st.st_mode & 0700);
  }
  return fd;
}

fs::path DBusServicesFolder() {
  return XdgFolder("XDG_DATA_HOME", ".local/share") / "dbus-1" / "services";
}

fs::path ShellFolderPath(ShellFolder folder) {
  if (auto named = FindShellFolderPath(folder)) return *named;
  // Reached only when no variable names the folder: Home() is then "/", giving /Documents,
  // /.config or /.local/share.
  switch (folder) {
    case ShellFolder::kPersonal:
      return Home() / "Documents";
    case ShellFolder::kAppData:
      return XdgFolder("XDG_CONFIG_HOME", ".config");
    case ShellFolder::kLocalAppData:
      return XdgFolder("XDG_DATA_HOME", ".local/share");
  }
  return {};
}

std::optional<fs::path> FindShellFolderPath(ShellFolder folder) {
  auto home = PellamHome();
  switch (folder) {
    case ShellFolder::kPersonal:
      if (home) return *home / "Documents";
      if (auto docs = XdgDocumentsDir()) return *docs;
      if (auto user = EnvPath("HOME")) return *user / "Documents";
      return std::nullopt;
    case ShellFolder::kAppData:
      if (home) return *home / "config";
      return NamedXdgFolder("XDG_CONFIG_HOME", ".config");
    case ShellFolder::kLocalAppData:
      if (home) return *home / "data";
      return NamedXdgFolder("XDG_DATA_HOME", ".local/share");
  }
  return std::nullopt;
}

}  // namespace pellam
