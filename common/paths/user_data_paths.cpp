#include "common/paths/user_data_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/languages/code_page_conversion.h"
#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"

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
  return !path.empty() && (path.back() == kSeparator || path.back() == '\\');
}

std::string WithSeparator(std::string path) {
  if (!path.empty() && !EndsWithSeparator(path)) path.push_back(kSeparator);
  return path;
}

// Makes `path` a folder when it is not one yet.
bool EnsureFolder(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return true;
  return fs::create_directory(path, error) || fs::is_directory(path, error);
}

}  // namespace

std::optional<std::string> ReadRegistryString(HKEY root, std::u16string_view key,
                                              std::u16string_view name) {
  std::optional<RegKey> opened = RegKey::Open(root, key, KEY_READ);
  if (!opened) return std::nullopt;
  std::optional<std::u16string> value = opened->ReadString(name);
  if (!value) return std::nullopt;
  return WideToAnsiString(*value);
}

std::optional<std::string> ReadUserPathRoot() {
  auto value = ReadRegistryString(HKEY_CURRENT_USER, kProductInfoKey, u"UserPathRoot");
  if (!value) return std::nullopt;
  return WithSeparator(Native(*value));
}

std::optional<std::string> ReadInstallFolder() {
  auto value = ReadRegistryString(HKEY_LOCAL_MACHINE, kProductInfoKey, u"InstallFolder");
  if (!value) return std::nullopt;
  return WithSeparator(Native(*value));
}

std::string GetPersonalFolder() {
  return ShellFolderPath(ShellFolder::kPersonal).string();
}

std::optional<std::string> GetShellFolderPath(int folder_id) {
  if (folder_id == kFolderUserRoot) return ReadUserPathRoot();
  if (folder_id == kFolderPersonal) {
    std::string folder = GetPersonalFolder();
    if (folder.empty()) return std::nullopt;
    return WithSeparator(std::move(folder));
  }
  return std::nullopt;
}

std::optional<std::string> ResolveUserDataFolder(int folder_id, std::string_view sub) {
  std::optional<std::string> base = GetShellFolderPath(folder_id);
  if (!base && folder_id == kFolderPersonal) base = ReadInstallFolder();
  if (!base || base->empty()) return std::nullopt;
  std::optional<std::string> relative =
      ReadRegistryString(HKEY_LOCAL_MACHINE, kProductInfoKey, u"UserPathRoot");
  if (!relative) return std::nullopt;
  std::string rest = WithSeparator(Native(*relative)) + Native(sub);
  if (!CreateFolderPathA(*base, rest)) return std::nullopt;
  return *base + rest;
}

std::optional<std::string> GetUserPathRoot(std::string_view sub) {
  if (auto path = ResolveUserDataFolder(kFolderUserRoot, sub)) return path;
  return ResolveUserDataFolder(kFolderPersonal, sub);
}

std::string GetUserDataFolder(std::string_view sub) {
  std::string path;
  if (auto root = GetUserPathRoot(sub)) {
    path = std::move(*root);
  } else {
    path = WithSeparator(GetPersonalFolder()) + Native(sub);
    if (!CreateDirectoryPath(path)) path.clear();
  }
  if (EndsWithSeparator(path) && path.size() > 1) path.pop_back();
  return path;
}

bool CreateFolderPathA(std::string_view base, std::string_view relative) {
  // The base is made too: a fresh desktop may have no documents folder yet.
  if (!CreateDirectoryPath(base)) return false;
  fs::path current(base);
  for (const fs::path& part : fs::path(Native(relative))) {
    if (part.empty() || part == ".") continue;
    current /= part;
    if (!EnsureFolder(current)) return false;
  }
  return true;
}

bool CreateDirectoryPath(std::string_view path) {
  fs::path current;
  for (const fs::path& part : fs::path(Native(path))) {
    if (part.empty()) continue;
    current /= part;
    if (!EnsureFolder(current)) return false;
  }
  return true;
}

std::string ModuleFolderPathA(std::string_view name) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  std::string folder = program.parent_path().string();
  if (name.empty()) return folder;
  return folder + kSeparator + std::string(name);
}

}  // namespace pellam
