/*
 * Translates paths between Windows and native spelling, finds existing files whose case differs,
 * and locates the program. ResolvePathIgnoringCase rebuilds a path from left to right, and
 * FindIgnoringCase searches the folder resolved so far for each part that has no exact match.
 */
#include "platform/fs/file_paths.h"

#include <optional>
#include <system_error>

#include "platform/fs/suite_paths.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link that points nowhere still counts as an
  // existing name.
  return fs::exists(fs::symlink_status(path, error));
}

// The entry of `folder` that equals `name` ignoring case; the first in byte
// order when several do.
std::optional<fs::path> FindIgnoringCase(const fs::path& folder, const fs::path& name) {
  std::u16string wanted = ToUpper(ToUtf16(name.string()));
  std::optional<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end;
       !error && it != end; it.increment(error)) {
    fs::path candidate = it->path().filename();
    if (ToUpper(ToUtf16(candidate.string())) != wanted) continue;
    // Folders are listed in no fixed order, so the smallest name is kept: "README" wins over
    // "Readme", as 'E' sorts before 'e'.
    if (!found || candidate.native() < found->native()) found = candidate;
  }
  return found;
}

}  // namespace

fs::path NativePath(std::u16string_view windows_path) {
  std::string utf8 = ToUtf8(windows_path);
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  return fs::path(utf8);
}

std::u16string WidePath(const fs::path& path) {
  return ToUtf16(path.string());
}

fs::path ResolvePathIgnoringCase(const fs::path& path) {
  if (Exists(path)) return path;
  fs::path resolved;
  bool matching = true;
  for (const fs::path& part : path) {
    fs::path exact = resolved / part;
    // With "/Data/Log" on disk, "/data/log/new.txt" becomes "/Data/Log/new.txt". The root, dots
    // and the empty part after a trailing slash are no folder entries to search for; after a miss
    // the rest is appended unsearched.
    if (!matching || part == part.root_path() || part == "." || part == ".." || Exists(exact)) {
      resolved = exact;
      continue;
    }
    if (auto found = FindIgnoringCase(resolved, part)) {
      resolved /= *found;
    } else {
      matching = false;
      resolved = exact;
    }
  }
  return resolved;
}

fs::path ProgramPath() {
  std::error_code error;
  // If the link cannot be read, the result is an empty path, and ProgramFolder is then empty too.
  return fs::read_symlink("/proc/self/exe", error);
}

fs::path ProgramFolder() {
  return ProgramPath().parent_path();
}

bool CreateFolderChain(const fs::path& folder) {
  try {
    CreatePrivateFolders(folder);
    return true;
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

}  // namespace pellam
