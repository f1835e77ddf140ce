// Where the engine server finds the user's data folder and its own program
// folder. The data root is the per-user "UserPathRoot" of the product key
// (HKEY_CURRENT_USER), else the documents folder, else the installation
// folder, with the per-machine "UserPathRoot" (a relative path) and the
// caller's sub path below it; missing folders are created. Sub paths may use
// "\" or "/"; results use the platform's separator. Narrow paths are UTF-8
// (the ANSI code page). Failures are quiet: false or an empty path.
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace pellam {

inline constexpr std::u16string_view kProductInfoKey =
    u"SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo";

// Shell folder ids the resolution understands.
inline constexpr int kFolderPersonal = 5;    // the documents folder
inline constexpr int kFolderUserRoot = 256;  // the per-user "UserPathRoot"

// The data folder for `sub` ("JCtTranslation\TMA"), without a trailing
// separator, created when missing; empty when no folder could be made.
std::string GetUserDataFolder(std::string_view sub);
std::optional<std::string> GetUserPathRoot(std::string_view sub);
std::optional<std::string> ResolveUserDataFolder(int folder_id, std::string_view sub);
// The folder `folder_id` stands for, ending with a separator.
std::optional<std::string> GetShellFolderPath(int folder_id);
// Registry values with a separator appended when missing.
std::optional<std::string> ReadUserPathRoot();
std::optional<std::string> ReadInstallFolder();
// A REG_SZ value, read whole whatever its length.
std::optional<std::string> ReadRegistryString(HKEY root, std::u16string_view key,
                                              std::u16string_view name);
std::string GetPersonalFolder();
// Creates `base` and every folder of `relative` below it that is missing.
bool CreateFolderPathA(std::string_view base, std::string_view relative);
// Creates every missing folder along `path`.
bool CreateDirectoryPath(std::string_view path);
// The program's folder without a trailing separator; with a name, the path
// of that name in the folder.
std::string ModuleFolderPathA(std::string_view name = {});

}  // namespace pellam
