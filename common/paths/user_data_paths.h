// Where the suite's programs find the user's data folders, the install folder
// and the data of the product's earlier versions and sibling editions.
//
// A data folder is a base folder (the user's chosen "UserPathRoot" under
// HKEY_CURRENT_USER, else the documents folder, else the version's install
// folder), then the version's relative data path (the machine-wide
// "UserPathRoot"), then the caller's sub path. A version index (0-22, 0 being
// this product) selects the registry keys of one version. Registry values and
// sub paths may use "\" or "/"; results use the platform's separator, and
// every folder a lookup returns ends with one. Narrow paths are UTF-8 (the
// ANSI code page). Failures are quiet: an empty optional, false or an empty
// path. A base folder is always absolute: a registered base or install
// folder that is empty or relative counts as none. Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/prefs/product_key.h"
#include "platform/registry/registry.h"

namespace pellam {

inline constexpr std::u16string_view kProductInfoKey =
    u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\ProductInfo";

// Folder ids the lookups understand.
inline constexpr int kFolderPersonal = 5;    // the documents folder
inline constexpr int kFolderAppData = 26;    // per-user settings
inline constexpr int kFolderUserRoot = 256;  // the per-user "UserPathRoot"

// Version indexes: 0 is this product; 1-22 are earlier versions and sibling
// editions, each with its own registry keys.
inline constexpr int kCurrentVersion = 0;
inline constexpr int kVersionCount = 23;

// Where one version keeps its three values; an empty install key means the
// version's install folder is never read.
struct VersionKeys {
  std::u16string user_root_key;  // HKEY_CURRENT_USER: the chosen base folder
  std::u16string user_root_value;
  std::u16string data_path_key;  // HKEY_LOCAL_MACHINE: the relative data path
  std::u16string data_path_value;
  std::u16string install_key;  // HKEY_LOCAL_MACHINE: the install folder
  std::u16string install_value;
};
// Empty for an index outside 0-22.
std::optional<VersionKeys> ProductVersionKeys(int index);

// A REG_SZ value, read whole whatever its length.
std::optional<std::string> ReadRegistryString(HKEY root, std::u16string_view key,
                                              std::u16string_view name);
// A version's values, with a separator appended unless empty or present.
std::optional<std::string> ReadUserBaseFolder(int index = kCurrentVersion);
std::optional<std::string> ReadUserPathRootOfVersion(int index = kCurrentVersion);
// Empty for versions whose install folder is never read.
std::optional<std::string> ReadInstallFolderOfVersion(int index = kCurrentVersion);

// The base folder for `folder_id`: the version's chosen base folder for 256;
// the named shell folder for 5 and 26, where the documents folder falls back
// to the version's install folder when the environment names none.
std::optional<std::string> GetShellFolderPath(int folder_id, int index = kCurrentVersion);
// base + relative data path + sub, computed only: nothing is created or tested.
std::optional<std::string> GetUserDataPathUnder(int folder_id, std::string_view sub,
                                                int index = kCurrentVersion);
// Under the chosen base folder, else under the documents folder.
std::optional<std::string> GetUserDataPath(std::string_view sub, int index = kCurrentVersion);
// The current product's base folder for `folder_id` + the relative data path
// of version `index` + sub, with the base and every missing folder below it
// created (a fresh desktop may have no documents folder yet).
std::optional<std::string> CreateUserDataFolderUnder(int folder_id, std::string_view sub,
                                                     int index = kCurrentVersion);
// Under the chosen base folder, else under the documents folder.
std::optional<std::string> CreateUserDataFolder(std::string_view sub, int index = kCurrentVersion);
// Creates each missing folder of `relative` below the existing `base`, left
// to right, private to this user (one an earlier version made wider is
// tightened); false at the first one that cannot be made (or is a file), the
// folders made before it staying.
bool CreateFolderChain(std::string_view base, std::string_view relative);

// The data folder for `sub` ("JCtTranslation\TMA"), without a trailing
// separator, created when missing: the current product's data folder, else
// the documents folder + sub; empty when no folder could be made.
std::string GetUserDataFolder(std::string_view sub);
// Creates every missing folder along `path`.
bool CreateDirectoryPath(std::string_view path);
// The program's folder without a trailing separator; with a name, the path
// of that name in the folder.
std::string ModuleFolderPathA(std::string_view name = {});

}  // namespace pellam
