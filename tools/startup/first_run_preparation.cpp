/*
 * Copies user dictionaries, translation memories and learning data of earlier versions into the
 * current data folders, for data the user does not have yet. PrepareUserDataFromOlderVersions runs
 * one step after another; a step checks what the user has and searches for an old folder before it
 * makes folders or copies. The steps share one Copier, which notes results in a single report, so
 * a folder or file that fails is recorded and the rest goes on. Existing target files are kept.
 * Only the English-Japanese step depends on an order within itself, as it tries several old
 * layouts in turn.
 */
#include "tools/startup/first_run_preparation.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/paths/user_data_paths.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/file_paths.h"
#include "platform/text/char_class.h"
#include "tools/startup/older_version_search.h"

namespace pellam::tools::startup {
namespace {

namespace fs = std::filesystem;

// One language pair's data folder that keeps its format under a new name.
struct PairFolder {
  // The folder name is the same in the old version's data and in the user's.
  const char* pair;
  const char* sub;        // "USER" or "TMA"
  // Relative to `pair`, so it includes `sub`, whereas `current` is relative to `sub`.
  const char* test_path;  // the old file that marks a version as having the data
  const char* current;    // the current file that marks the user as having it
  // Written with its dot, because it is compared with what path::extension returns.
  const char* extension;  // the only extension copied, kept on the copy
};

// A pair with both kinds of data has two rows, as JKTranslation has for USER and TMA. Each row is
// decided on its own, so a user who has the dictionary can still receive the memory.
constexpr PairFolder kPairFolders[] = {
    {"JKTranslation", "USER", "USER/_PellamUser.zdujk", "_PellamUser.zdujk", ".zdujk"},
    {"KJTranslation", "USER", "USER/_PellamUser.zdukj", "_PellamUser.zdukj", ".zdukj"},
    {"ERTranslation", "USER", "USER/_PellamUser.zduer", "_PellamUser.zduer", ".zduer"},
    {"RETranslation", "USER", "USER/_PellamUser.zdure", "_PellamUser.zdure", ".zdure"},
    {"CsJTranslation", "TMA", "TMA/_PELLAMUSER.zdmcsj", "_PellamUser.zdmcsj", ".zdmcsj"},
    {"CtJTranslation", "TMA", "TMA/_PELLAMUSER.zdmctj", "_PellamUser.zdmctj", ".zdmctj"},
    {"JCsTranslation", "TMA", "TMA/_PELLAMUSER.zdmjcs", "_PellamUser.zdmjcs", ".zdmjcs"},
    {"JCtTranslation", "TMA", "TMA/_PELLAMUSER.zdmjct", "_PellamUser.zdmjct", ".zdmjct"},
    {"JKTranslation", "TMA", "TMA/_PELLAMUSER.zdmjk", "_PellamUser.zdmjk", ".zdmjk"},
    {"KJTranslation", "TMA", "TMA/_PELLAMUSER.zdmkj", "_PellamUser.zdmkj", ".zdmkj"},
};

// Files are picked by name, so anything else in the old folder stays behind. The first name is
// also the one DictionaryBrowser tests for.
constexpr const char* kDictionaryBrowserFiles[] = {
    "EJDicej.ix3",  "EJDicej.dic",  "EJDicej.idx",  "JEDicje.dic", "JEDickji.idx",
    "JEDickji.ix3", "JEDickna.ix3", "JEDickna.idx", "EWDict.bdt",  "EWDict.mdt"};

// The companion files carry a second extension: that of "_PELLAMUSER.jeuam.idx" is ".idx". A
// filter on ".jeuam" would miss them, hence the full names.
constexpr const char* kTranslationMemoryFiles[] = {"_PELLAMUSER.jeuam", "_PELLAMUSER.jeuam.cit",
                                                   "_PELLAMUSER.jeuam.idx", "_PELLAMUSER.jeuam.snt",
                                                   "_PELLAMUSER.jeuam.wit"};

// The names of the regular files in `folder` whose extension is `extension`
// (ignoring case; every file for an empty one), sorted; none for a missing
// folder. Sub-folders are never listed.
std::vector<std::string> ListFiles(const fs::path& folder, std::string_view extension) {
  std::vector<std::string> names;
  std::error_code error;
  // A missing folder sets `error`, and the loop never starts. An error while advancing ends it
  // with the names gathered so far.
  for (fs::directory_iterator it(ResolvePathIgnoringCase(folder), error), end; !error && it != end;
       it.increment(error)) {
    // A separate code, so that an entry whose kind cannot be read is skipped without stopping the
    // loop, which tests `error`.
    std::error_code kind_error;
    if (!it->is_regular_file(kind_error)) continue;
    const fs::path name = it->path().filename();
    if (extension.empty() || EqualsIgnoreAsciiCase(name.extension().string(), extension)) {
      names.push_back(name.string());
    }
  }
  // Directory order is unspecified; sorting gives copies and report entries a stable order.
  std::sort(names.begin(), names.end());
  return names;
}

// The user's data folder `sub`, computed only; none when it cannot be formed.
std::optional<fs::path> UserFolder(std::string_view sub) {
  auto folder = GetUserDataPath(sub);
  if (!folder) return std::nullopt;
  return fs::path(*folder);
}

// Copies that never overwrite, each one noted in the report.
class Copier {
 public:
  explicit Copier(FirstRunReport& report) : report_(report) {}

  // The current product's data folder `sub`, made; none (reported) when it
  // cannot be.
  std::optional<fs::path> NewFolder(std::string_view sub) {
    if (auto folder = CreateUserDataFolder(sub)) return fs::path(*folder);
    report_.failures.push_back(std::string(sub) + ": the data folder cannot be made");
    return std::nullopt;
  }
  // `folder` and its missing parents; false (reported) when it cannot be made.
  bool Folder(const fs::path& folder) {
    if (CreateFolderChain(folder)) return true;
    report_.failures.push_back(folder.string() + ": the folder cannot be made");
    return false;
  }
  void File(const fs::path& source, const fs::path& target) {
    // Both sides are resolved ignoring case, so a target that differs from an existing file only
    // in case meets that file and is not written beside it.
    const fs::path from = ResolvePathIgnoringCase(source);
    const fs::path to = ResolvePathIgnoringCase(target);
    try {
      CopyFileAtomically(from, to, CopyMode::kFailIfExists);
      report_.done.push_back(to.string());
    } catch (const std::system_error& error) {
      // A target that already exists is listed among the failures too, with a text saying that it
      // was kept. Other system errors name the source and the reason.
      report_.failures.push_back(
          to.string() + (error.code() == std::errc::file_exists
                             ? ": exists and is kept"
                             : ": not copied from " + from.string() + " (" + error.what() + ")"));
    }
  }
  // The files of `names` that exist in `source`; a missing one is no fault.
  void NamedFiles(const fs::path& source, const fs::path& target,
                  std::span<const char* const> names) {
    for (const char* name : names) {
      if (ExistsIgnoringCase(source / name)) File(source / name, target / name);
    }
  }
  // Every file of `source` with the extension `pattern`, copied under its
  // stem and `extension` (the pattern's own when empty).
  void FilesWithExtension(const fs::path& source, const fs::path& target, std::string_view pattern,
                          std::string_view extension = {}) {
    // The list is complete before the first copy, so new files cannot disturb the directory walk.
    for (const std::string& name : ListFiles(source, pattern)) {
      fs::path renamed(name);
      // Only the last extension is exchanged: "_PellamUser.hnuej" with ".zduej" becomes
      // "_PellamUser.zduej".
      if (!extension.empty()) renamed.replace_extension(extension);
      File(source / name, target / renamed);
    }
  }

 private:
  FirstRunReport& report_;
};

// The search for `sub` is run in full before `other` is tried, so a hit for `sub` wins whatever
// version `other` might be found in.
std::optional<fs::path> FindEither(bool first_run, std::string_view sub, std::string_view other,
                                   std::string_view test_file) {
  if (auto folder = FindOlderVersionData(first_run, SearchList::kWide, sub, test_file)) {
    return folder;
  }
  return FindOlderVersionData(first_run, SearchList::kWide, other, test_file);
}

void DictionaryBrowser(bool first_run, Copier& copy) {
  const auto old =
      FindEither(first_run, "OrvenDictionaryBrowser", "EWDictionaryBrowser", "EJDicej.ix3");
  const auto user = UserFolder("OrvenDictionaryBrowser");
  // One file decides for the whole set: a user who has it gets nothing, even if other listed files
  // are missing. Testing before NewFolder avoids leaving an empty folder when there is nothing to
  // copy.
  if (!old || !user || ExistsIgnoringCase(*user / "EJDicej.ix3")) return;
  if (const auto target = copy.NewFolder("OrvenDictionaryBrowser")) {
    copy.NamedFiles(*old, *target, kDictionaryBrowserFiles);
  }
}

void ExampleBrowser(bool first_run, Copier& copy) {
  const auto old = FindEither(first_run, "AmbBrowser", "EWAmbBrowser", "");
  const auto user = UserFolder("AmbBrowser");
  // No single file marks this data, so one regular file of any kind in the user's folder stops the
  // copy. Sub-folders do not count, nor are they copied.
  if (!old || !user || !ListFiles(*user, "").empty()) return;
  if (const auto target = copy.NewFolder("AmbBrowser")) copy.FilesWithExtension(*old, *target, "");
}

// For the ERTranslation row the user must lack USER/_PellamUser.zduer and an old version must have
// it. Then every .zduer file of the old USER folder is copied, not just that one.
void MigratePairFolder(bool first_run, const PairFolder& row, Copier& copy) {
  const auto user = UserFolder(row.pair);
  if (!user || ExistsIgnoringCase(*user / row.sub / row.current)) return;
  const auto old = FindOlderVersionData(first_run, SearchList::kNarrow, row.pair, row.test_path);
  if (!old) return;
  const auto target = copy.NewFolder(row.pair);
  // The sub-folder has to exist before files go into it. If either folder cannot be made, the row
  // is given up with one report entry.
  if (!target || !copy.Folder(*target / row.sub)) return;
  copy.FilesWithExtension(*old / row.sub, *target / row.sub, row.extension);
}

// Looks at the disk at each call, which lets EnglishJapanese see whether a copy it has just made
// supplied the dictionary. It is false when the folder cannot be formed, so nothing is attempted
// then.
bool UserLacksEnglishJapaneseDictionary() {
  const auto user = UserFolder("EJTranslation");
  return user && !ExistsIgnoringCase(*user / "USER" / "_PellamUser.zduej");
}

// The current layout first, then the two older ones that kept the
// dictionary and learning data directly in the pair's folder.
void EnglishJapanese(bool first_run, Copier& copy) {
  if (UserLacksEnglishJapaneseDictionary()) {
    if (const auto old = FindOlderVersionData(first_run, SearchList::kNarrow, "EJTranslation",
                                              "USER/_PellamUser.zduej")) {
      if (const auto target = copy.NewFolder("EJTranslation")) {
        // The three folders are handled independently: one that cannot be made costs only its own
        // files.
        if (copy.Folder(*target / "USER")) {
          copy.FilesWithExtension(*old / "USER", *target / "USER", ".zduej");
        }
        const fs::path learning = fs::path("LEARNING") / "_PellamUser";
        if (copy.Folder(*target / learning)) {
          copy.FilesWithExtension(*old / learning, *target / learning, ".xml");
        }
        if (copy.Folder(*target / "TMA")) {
          copy.FilesWithExtension(*old / "TMA", *target / "TMA", ".zdmej");
        }
      }
    }
  }
  for (const char* test_file : {"_PellamUser.hnuej", "PellamUser.hnuej"}) {
    // Tested again in each round. Once "_PellamUser.hnuej" has been copied as
    // USER/_PellamUser.zduej, the second round returns here; if that copy failed, the next old
    // name still gets its turn.
    if (!UserLacksEnglishJapaneseDictionary()) return;
    const auto old =
        FindOlderVersionData(first_run, SearchList::kNarrow, "EJTranslation", test_file);
    if (!old) continue;
    const auto target = copy.NewFolder("EJTranslation");
    if (!target) continue;
    if (copy.Folder(*target / "USER")) {
      // The bytes are copied unchanged; only the extension becomes the one the current layout
      // looks for.
      copy.FilesWithExtension(*old, *target / "USER", ".hnuej", ".zduej");
    }
    const fs::path learning = *target / "LEARNING" / "_PellamUser";
    // The source is the pair's folder itself, not a LEARNING folder below it as in the current
    // layout.
    if (copy.Folder(learning)) copy.FilesWithExtension(*old, learning, ".xml");
  }
}

void JapaneseEnglishDictionary(bool first_run, Copier& copy) {
  const auto user = UserFolder("JETranslation");
  // HandOffOldDictionaries tests for the same file, so a dictionary copied here keeps a later
  // hand-off from passing an old .jud file to the converter.
  if (!user || ExistsIgnoringCase(*user / "USER" / "_PellamUser.jau")) return;
  const auto old =
      FindOlderVersionData(first_run, SearchList::kNarrow, "JETranslation", "USER/_PellamUser.jau");
  if (!old) return;
  const auto target = copy.NewFolder("JETranslation");
  if (target && copy.Folder(*target / "USER")) {
    copy.FilesWithExtension(*old / "USER", *target / "USER", ".jau");
  }
}

void JapaneseEnglishMemory(bool first_run, Copier& copy) {
  // The whole nested path serves as the data folder, so the old search, the user's folder and
  // NewFolder all use it, and file names need no sub-folder.
  constexpr std::string_view kSub = "JETranslation/USER/tm_usr";
  const auto user = UserFolder(kSub);
  if (!user || ExistsIgnoringCase(*user / "_PELLAMUSER.jeuam")) return;
  const auto old = FindOlderVersionData(first_run, SearchList::kNarrow, kSub, "_PELLAMUSER.jeuam");
  if (!old) return;
  if (const auto target = copy.NewFolder(kSub)) {
    // Only the main file was tested for; companions that the old folder lacks are skipped without
    // a report entry.
    copy.NamedFiles(*old, *target, kTranslationMemoryFiles);
  }
}

}  // namespace

FirstRunReport PrepareUserDataFromOlderVersions(bool first_run) {
  // Must outlive `copy`, which writes into it by reference.
  FirstRunReport report;
  Copier copy(report);
  DictionaryBrowser(first_run, copy);
  ExampleBrowser(first_run, copy);
  // No step uses what another one copied, so their order only sets the order of the report
  // entries.
  for (const PairFolder& row : kPairFolders) MigratePairFolder(first_run, row, copy);
  EnglishJapanese(first_run, copy);
  JapaneseEnglishDictionary(first_run, copy);
  JapaneseEnglishMemory(first_run, copy);
  return report;
}

}  // namespace pellam::tools::startup
