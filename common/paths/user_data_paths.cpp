/*
 * Finds where a product version keeps its user data and creates the folders there. An index
 * selects the registry keys; a base folder comes from the user's choice, the shell or the install
 * folder, and a relative path from the machine-wide key. Folder values read from the registry are
 * brought to one form, native separators with one at the end if not empty, so that paths can be
 * joined by plain concatenation. The Get...Path functions just compute, while the Create...
 * functions and GetUserDataFolder also make folders.
 */
#include "common/paths/user_data_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/languages/code_page_conversion.h"
#include "platform/fs/file_paths.h"
#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;
constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// Windows-style separators become the platform's.
std::string Native(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', kSeparator);
  return out;
}

bool EndsWithSeparator(std::string_view path) {
  // A backslash counts too, since a path may arrive here before Native has seen it.
  return !path.empty() && (path.back() == kSeparator || path.back() == '\\');
}

std::string WithSeparator(std::string path) {
  // An empty path stays empty, because a lone separator would turn it into the root folder.
  if (!path.empty() && !EndsWithSeparator(path)) path.push_back(kSeparator);
  return path;
}

// A registry value as a folder path: native, with a trailing separator.
std::optional<std::string> ReadFolderValue(HKEY root, std::u16string_view key,
                                           std::u16string_view name) {
  // A missing key or value gives nullopt, while an empty value gives an empty string. Callers rely
  // on that: an empty relative path is valid, a missing one is not.
  auto value = ReadRegistryString(root, key, name);
  if (!value) return std::nullopt;
  return WithSeparator(Native(*value));
}

// Only an absolute folder can be a base: an empty or relative one would put
// the user's data below whatever folder the process happens to run in.
std::optional<std::string> AbsoluteOnly(std::optional<std::string> folder) {
  if (!folder || !fs::path(*folder).is_absolute()) return std::nullopt;
  return folder;
}

std::optional<std::string> NamedShellFolder(int folder_id) {
  std::optional<fs::path> folder;
  if (folder_id == kFolderPersonal) folder = FindShellFolderPath(ShellFolder::kPersonal);
  if (folder_id == kFolderAppData) folder = FindShellFolderPath(ShellFolder::kAppData);
  // An id other than the two above ends here as well, as does a folder the shell cannot name.
  if (!folder) return std::nullopt;
  return WithSeparator(folder->string());
}

// Makes `path` a private folder when it is not one yet; one an earlier
// version made wider is tightened.
bool EnsureFolder(const fs::path& path) {
  std::error_code error;
  // The error_code overload reports a missing path as false instead of throwing. The one-argument
  // CreateFolderChain is a different function from the two-argument walk below.
  if (!fs::is_directory(path, error) && !CreateFolderChain(path)) return false;
  MakePrivate(path);
  return true;
}

}  // namespace

std::optional<VersionKeys> ProductVersionKeys(int index) {
  // The readers below depend on this range check and return nullopt for an index it refuses.
  if (index < 0 || index >= kVersionCount) return std::nullopt;
  // This version spreads its values over three keys, so it cannot share the single-key return at
  // the end.
  if (index == 22) {
    return VersionKeys{u"Software\\Halvorn\\PellamIP",         u"UserPathRoot",
                       u"SOFTWARE\\Halvorn\\Application Data", u"PellamIP",
                       u"SOFTWARE\\Halvorn\\InstallFolder",    u"Pellam"};
  }
  std::u16string key;
  switch (index) {
    case 0:
    case 5:
      key = kProductInfoKey;
      break;
    case 1:
    case 2:
    case 3:
      // Indexes 1, 2 and 3 give ZentovaV6, V5 and V4.
      key = u"SOFTWARE\\Halvorn_Corp\\ZentovaV" + ToUtf16(std::to_string(7 - index)) +
            u"\\ProductInfo";
      break;
    case 4:
      key = u"SOFTWARE\\Halvorn\\HNPro\\ProductInfo";
      break;
    case 20:
      key = u"SOFTWARE\\Halvorn Corp.\\PellamV6Multi\\ProductInfo";
      break;
    case 21:
      key = u"SOFTWARE\\Halvorn Corp.\\PellamV6\\ProductInfo";
      break;
    default:  // 6-19: versions 20 down to 7
      key = u"SOFTWARE\\Halvorn_Corp\\PellamV" + ToUtf16(std::to_string(26 - index)) +
            u"\\ProductInfo";
      break;
  }
  // Versions 9-21 of this product keep no install folder of their own.
  const bool install_read = index <= 4 || index >= 18;
  // User root and data path share key and name and differ in the registry root they are read from.
  // An empty install key tells ReadInstallFolderOfVersion not to look; index 5 gets one although
  // it shares its key with index 0.
  return VersionKeys{key,
                     u"UserPathRoot",
                     key,
                     u"UserPathRoot",
                     install_read ? key : std::u16string(),
                     u"InstallFolder"};
}

std::optional<std::string> ReadRegistryString(HKEY root, std::u16string_view key,
                                              std::u16string_view name) {
  std::optional<RegKey> opened = RegKey::Open(root, key, KEY_READ);
  if (!opened) return std::nullopt;
  std::optional<std::u16string> value = opened->ReadString(name);
  if (!value) return std::nullopt;
  // The conversion also gives an empty string when it fails, so an empty result does not prove
  // that the stored value was empty.
  return WideToAnsiString(*value);
}

std::optional<std::string> ReadUserBaseFolder(int index) {
  auto keys = ProductVersionKeys(index);
  if (!keys) return std::nullopt;
  return ReadFolderValue(HKEY_CURRENT_USER, keys->user_root_key, keys->user_root_value);
}

std::optional<std::string> ReadUserPathRootOfVersion(int index) {
  auto keys = ProductVersionKeys(index);
  if (!keys) return std::nullopt;
  return ReadFolderValue(HKEY_LOCAL_MACHINE, keys->data_path_key, keys->data_path_value);
}

std::optional<std::string> ReadInstallFolderOfVersion(int index) {
  auto keys = ProductVersionKeys(index);
  if (!keys || keys->install_key.empty()) return std::nullopt;
  return ReadFolderValue(HKEY_LOCAL_MACHINE, keys->install_key, keys->install_value);
}

std::optional<std::string> GetShellFolderPath(int folder_id, int index) {
  // The index is checked for every folder id, even for shell folders that do not depend on it.
  if (!ProductVersionKeys(index)) return std::nullopt;
  if (folder_id == kFolderUserRoot) return AbsoluteOnly(ReadUserBaseFolder(index));
  if (auto folder = NamedShellFolder(folder_id)) return folder;
  if (folder_id == kFolderPersonal) return AbsoluteOnly(ReadInstallFolderOfVersion(index));
  return std::nullopt;
}

std::optional<std::string> GetUserDataPathUnder(int folder_id, std::string_view sub, int index) {
  auto base = GetShellFolderPath(folder_id, index);
  if (!base) return std::nullopt;
  auto relative = ReadUserPathRootOfVersion(index);
  if (!relative) return std::nullopt;
  // No separators are added here, because base and relative path bring their own: "/b/Data/" +
  // "R/" + "EJTranslation". An empty relative path puts the sub-folder directly below the base.
  return *base + *relative + Native(sub);
}

std::optional<std::string> GetUserDataPath(std::string_view sub, int index) {
  // The documents folder is tried when there is no usable chosen base. Nothing is checked on disk,
  // so this may name a path below a base in which CreateUserDataFolder fails and moves on.
  if (auto path = GetUserDataPathUnder(kFolderUserRoot, sub, index)) return path;
  return GetUserDataPathUnder(kFolderPersonal, sub, index);
}

std::optional<std::string> CreateUserDataFolderUnder(int folder_id, std::string_view sub,
                                                     int index) {
  // The folders are made under the current product's base whatever the index:
  // an older version's data path is recreated there, never in its own place.
  auto base = GetShellFolderPath(folder_id, kCurrentVersion);
  if (!base) return std::nullopt;
  auto relative = ReadUserPathRootOfVersion(index);
  if (!relative) return std::nullopt;
  const std::string rest = *relative + Native(sub);
  // The base is made first and separately, since the walk hands EnsureFolder just the folders
  // below it.
  if (!CreateDirectoryPath(*base) || !CreateFolderChain(*base, rest)) return std::nullopt;
  return *base + rest;
}

std::optional<std::string> CreateUserDataFolder(std::string_view sub, int index) {
  // A chosen base in which the folders cannot be made leads to the documents folder too, not just
  // a missing one.
  if (auto path = CreateUserDataFolderUnder(kFolderUserRoot, sub, index)) return path;
  return CreateUserDataFolderUnder(kFolderPersonal, sub, index);
}

bool CreateFolderChain(std::string_view base, std::string_view relative) {
  fs::path current(base);
  for (const fs::path& part : fs::path(Native(relative))) {
    // A trailing separator makes the path iterator yield an empty last part: "a/b/" gives "a", "b"
    // and "".
    if (part.empty() || part == ".") continue;
    current /= part;
    // Folders made before the failure are left in place.
    if (!EnsureFolder(current)) return false;
  }
  return true;
}

std::string GetUserDataFolder(std::string_view sub) {
  std::string path;
  if (auto folder = CreateUserDataFolder(sub)) {
    path = std::move(*folder);
  } else {
    // Last resort without the machine's relative path, reached for instance when that value is
    // missing.
    path = WithSeparator(ShellFolderPath(ShellFolder::kPersonal).string()) + Native(sub);
    if (!CreateDirectoryPath(path)) path.clear();
  }
  // The separator goes, except when it is the whole path, because removing it from "/" would leave
  // nothing.
  if (EndsWithSeparator(path) && path.size() > 1) path.pop_back();
  return path;
}

bool CreateDirectoryPath(std::string_view path) {
  return CreateFolderChain(fs::path(Native(path)));
}

std::string ModuleFolderPathA(std::string_view name) {
  std::error_code error;
  // On Linux this link names the running executable, so the result does not depend on the working
  // directory.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  std::string folder = program.parent_path().string();
  if (name.empty()) return folder;
  return folder + kSeparator + std::string(name);
}

}  // namespace pellam
