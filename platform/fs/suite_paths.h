// Where the suite keeps its files: the one place that decides it.
//
// When the environment variable PELLAM_HOME is set, every file the suite keeps
// (registry hives, named-mutex and runtime files, user data, the documents
// folder) lives under that folder; otherwise the XDG base directories are
// used. D-Bus service files always follow XDG_DATA_HOME, because that is where
// the session bus looks for them. The functions read the environment on each
// call; only the Private ones create anything. The suite's folders are this
// user's alone (0700), and so are its files (0600). Any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace pellam {

// Registry hives: $PELLAM_HOME/registry, else $XDG_CONFIG_HOME/pellam/registry.
std::filesystem::path SuiteRegistryFolder();
// Named-mutex lock files and other per-session files: $PELLAM_HOME/run, else
// $XDG_RUNTIME_DIR/pellam (or a per-user folder under /tmp without it).
std::filesystem::path SuiteRuntimeFolder();
// The runtime folder, created with every missing parent as a private folder.
// Throws std::filesystem::filesystem_error when it cannot be made, or when it
// is a link, belongs to another user or lets others in (a folder of the
// shared temporary folder that someone else made first).
std::filesystem::path PrivateRuntimeFolder();
// Creates `folder` and its missing parents with mode 0700. Throws
// std::filesystem::filesystem_error.
void CreatePrivateFolders(const std::filesystem::path& folder);
// Takes group's and others' rights away from `path` when it is a file or
// folder (not a link) of this user's that an earlier version made wider;
// nothing when it is missing or someone else's. For the suite's own files
// and folders that are found rather than made.
void MakePrivate(const std::filesystem::path& path);
// Opens (creating when missing) the file `path` as this user's private file
// for reading and writing, never through a link; a file of this user that
// others could read is made private. Returns the descriptor; throws
// std::filesystem::filesystem_error.
int OpenPrivateFile(const std::filesystem::path& path, int flags);

// D-Bus activation files: $XDG_DATA_HOME/dbus-1/services.
std::filesystem::path DBusServicesFolder();

// The shell folders the suite's code asks for.
enum class ShellFolder {
  kPersonal,      // the user's documents
  kAppData,       // per-user settings
  kLocalAppData,  // per-user data
};
// $PELLAM_HOME/Documents, config and data; else the XDG documents folder
// (from user-dirs.dirs, default ~/Documents), XDG_CONFIG_HOME, XDG_DATA_HOME.
// Without a home folder these fall back to folders under "/".
std::filesystem::path ShellFolderPath(ShellFolder folder);
// The same folder when the environment names it (PELLAM_HOME, the XDG
// variable or entry, or HOME); empty otherwise.
std::optional<std::filesystem::path> FindShellFolderPath(ShellFolder folder);

}  // namespace pellam
