#include "batch/app/job_queuer.h"

#include <optional>
#include <system_error>
#include <vector>

#include "batch/documents/batch_texts.h"
#include "batch/documents/vantrel_pref_file.h"
#include "platform/fs/file_paths.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

// The chosen result folder, when the settings ask for one that is named.
std::optional<std::filesystem::path> DesignatedFolder() {
  VantrelPrefFile prefs;
  if (!prefs.ReadBool(vantrel_pref::kSaveDesignateFolder, false)) return std::nullopt;
  const std::string folder = prefs.ReadText(vantrel_pref::kSaveTranslationFolder, "");
  if (folder.empty()) return std::nullopt;
  return NativePath(ToUtf16(folder));
}

bool IsRealFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() ==
         std::filesystem::file_type::directory;
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

void JobQueuer::QueueFile(int item, const std::filesystem::path& path,
                          const std::string& code_page) {
  const std::filesystem::path source = std::filesystem::absolute(path);
  std::filesystem::path output;
  if (const auto folder = DesignatedFolder()) output = *folder / source.filename();
  hooks_.add_file_job(item, source, output, code_page, false);
}

void JobQueuer::QueueFileOrFolder(int item, const std::filesystem::path& path,
                                  const std::string& code_page) {
  const std::filesystem::path folder = std::filesystem::absolute(path).lexically_normal();
  if (!IsRealFolder(folder)) {
    QueueFile(item, path, code_page);
    return;
  }
  // "a/b/" names the folder b: drop the empty last part.
  const std::filesystem::path named = folder.has_filename() ? folder : folder.parent_path();
  if (named == named.root_path()) throw IllegalFolderException{};
  const std::filesystem::path root = DesignatedFolder().value_or(named.parent_path());
  made_.clear();
  QueueFolder(item, named, code_page, root);
}

std::filesystem::path JobQueuer::MakeOutputFolder(const std::filesystem::path& folder,
                                                  const std::filesystem::path& output_root) {
  const std::u16string language = hooks_.target_language();
  const std::u16string base = TranslatedName(LanguageTag(language), folder.filename().u16string());
  CreateFolderChain(output_root);
  std::filesystem::path candidate;
  for (int n = 0;; ++n) {
    std::u16string name = base;
    if (n > 0) name += u" " + ToUtf16(std::to_string(n));
    candidate = output_root / std::filesystem::path(name);
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) break;
    // Taken (by a folder or anything else): the next number. Any other
    // failure ends the search; the jobs fail when they write.
    if (error && error != std::errc::file_exists) break;
  }
  std::error_code error;
  std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  made_.insert(candidate);
  return candidate;
}

void JobQueuer::QueueFolder(int item, const std::filesystem::path& folder,
                            const std::string& code_page,
                            const std::filesystem::path& output_root) {
  // The entries are taken before anything is made, so an output folder made
  // inside the walked tree is not seen as an entry of its own folder.
  std::vector<std::filesystem::directory_entry> entries;
  {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
      entries.push_back(*it);
    }
  }
  const std::filesystem::path output = MakeOutputFolder(folder, output_root);
  for (const auto& entry : entries) {
    const std::filesystem::path& child = entry.path();
    std::error_code error;
    if (entry.is_symlink(error)) {
      // A link to a folder is not followed: no tree is walked twice and no
      // walk loops; a link to a file is that file.
      if (std::filesystem::is_directory(child, error)) continue;
    } else if (entry.is_directory(error)) {
      bool made_here = false;
      for (const auto& made : made_) made_here = made_here || SameFolder(made, child);
      if (!made_here) QueueFolder(item, child, code_page, output / child.filename());
      continue;
    }
    hooks_.add_file_job(item, child, output / child.filename(), code_page, true);
  }
}

}  // namespace pellam::batch
