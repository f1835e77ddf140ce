/*
 * Loads a style export file and later writes the user-data files it carries. ReadStyleFile must
 * succeed first: it fills file_, and ImportFiles answers false without it. ImportFiles then works
 * in passes: it matches streams to the files of the walk, checks them, asks about clashes, works
 * out targets, changes the references and writes last, so a refusal in an earlier pass leaves the
 * disk as it was. While a question is open the owner may call back through NewNameRules, and
 * asking_ carries the files in question to those callbacks. Refusals are thrown and turned into an
 * alert in one place.
 */
#include "styles/transfer/style_importer.h"

#include <set>
#include <system_error>

#include "common/languages/string_utilities.h"
#include "common/paths/user_data_paths.h"
#include "framework/engines/hn_dictionary_information_helper.h"
#include "interfaces/engine_pairs.h"
#include "platform/base/hresult_exception.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/file_paths.h"
#include "platform/text/utf.h"
#include "styles/transfer/style_file_references.h"
#include "styles/transfer/user_data_kind.h"

namespace pellam::styles {
namespace {

constexpr int kErrorAlert = 304;
constexpr std::u16string_view kFileUrl = u"file:///";
constexpr std::u16string_view kBuiltinUrl = u"builtin://";

// A reason the import stops before writing, in both UI languages.
struct Refusal {
  std::u16string_view english;
  std::u16string_view japanese;
};

constexpr Refusal kMismatch{u"The style file does not match the style it holds.",
                            u"翻訳スタイルファイルの内容が翻訳スタイルと一致しません。"};
constexpr Refusal kUnsafe{
    u"The style file names a file outside the user data folder.",
    u"翻訳スタイルファイルにユーザデータフォルダ外のファイルが含まれています。"};
constexpr Refusal kNoName{u"The file cannot be saved under a new name.",
                          u"新しい名前でファイルを保存できません。"};

// A reference that names a file by a bare name: no separators, not "." or
// "..", no control characters.
bool IsBareReference(std::u16string_view reference) {
  if (reference.starts_with(kFileUrl)) reference.remove_prefix(kFileUrl.size());
  if (reference.starts_with(kBuiltinUrl)) reference.remove_prefix(kBuiltinUrl.size());
  if (reference.empty() || reference == u"." || reference == u"..") return false;
  for (char16_t unit : reference) {
    if (unit < 0x20 || unit == 0x7F || unit == u'/' || unit == u'\\') return false;
  }
  return true;
}

// Whether `path` is absolute and, links followed, lies below `folder`.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // An empty file name means the path ends in a separator and so names a folder, not a file.
  if (!path.is_absolute() || path.filename().empty()) return false;
  for (const auto& part : path) {
    // Refused even where the ".." would lead back inside the folder, before any resolving is done.
    if (part == "..") return false;
  }
  std::error_code error;
  // The weak form accepts a path whose last parts do not exist yet, as is usual for a file about
  // to be created.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  const auto [base_end, resolved_at] =
      std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
  // The comparison goes by whole path parts, so "C:\Database\a" does not count as below "C:\Data".
  // The second condition refuses the folder itself.
  return base_end == base.end() && resolved_at != resolved.end();
}

using Key = std::pair<std::u16string, LONG>;
// A reference and the companions listed with it share this key, which is how one answer comes to
// cover them all. The kind is part of it, so the same name under two kinds is asked about twice.
Key KeyOf(const StyleFile& file) {
  return {file.reference, file.reference_kind};
}

}  // namespace

StyleImporter::StyleImporter(IDispatch* engine, std::string direction, StyleTransferOwner& owner)
    : direction_(std::move(direction)), engine_(engine), owner_(owner) {}

StyleImporter::~StyleImporter() = default;

std::optional<std::filesystem::path> StyleImporter::DataFolderOf(std::string_view direction) {
  const EnginePair* pair = FindEngineByName(direction);
  if (!pair || pair->user_data_folder.empty()) return std::nullopt;
  const std::optional<std::string> folder = GetUserDataPath(pair->user_data_folder);
  if (!folder || folder->empty()) return std::nullopt;
  std::filesystem::path path(*folder);
  // A folder given as "C:\Data\" has an empty last part; this turns it into "C:\Data", so that
  // later comparisons and relative paths start from the plain folder.
  if (!path.has_filename()) path = path.parent_path();
  return path;
}

bool StyleImporter::OpenStyleFile(IDispatch* prefs, std::u16string& name) {
  const std::optional<std::filesystem::path> path =
      owner_.ChooseImportFile(MakeStyleFileExtension(direction_));
  // A cancelled chooser leaves `prefs`, `name` and a file read earlier untouched.
  return path && ReadStyleFile(*path, prefs, name);
}

bool StyleImporter::ReadStyleFile(const std::filesystem::path& path, IDispatch* prefs,
                                  std::u16string& name) {
  try {
    // Dropped first, so that after a failed read ImportFiles cannot write the files of the style
    // read before.
    file_.reset();
    StyleExportFile file = StyleExportFile::Open(path);
    name = file.ReadStyleName();
    file.LoadPreferences(prefs);
    file.ReadSummaryInformation(prefs);
    // Kept only once all reads have succeeded. `name` and `prefs` are filled along the way and may
    // be partly changed when the answer is false.
    file_ = std::move(file);
    return true;
  } catch (...) {
    owner_.ShowStyleFileError();
    return false;
  }
}

void StyleImporter::Refuse(std::u16string_view english, std::u16string_view japanese) {
  owner_.ShowTransferAlert(kErrorAlert, owner_.ui_index() == 0 ? english : japanese);
}

bool StyleImporter::ImportFiles(IDispatch* prefs) {
  if (!file_) return false;
  try {
    // Missing files are listed too: files to be imported often do not exist here yet, and pairing
    // by position needs the full walk.
    const std::vector<StyleFile> files =
        CollectStyleFiles(direction_, engine_.Get(), prefs, {.only_existing = false});
    const std::size_t streams = file_->CountFileStreams();

    // Which file each stream holds.
    std::vector<std::size_t> file_of(streams);
    // With a manifest, streams may be fewer than the files and in another order. For a walk of A,
    // B, C and entries that hold C and A, file_of becomes {2, 0}.
    if (const std::optional<FileManifest> manifest = file_->ReadManifest()) {
      if (manifest->direction != direction_ || manifest->entries.size() != streams) {
        throw kMismatch;
      }
      for (std::size_t i = 0; i < streams; ++i) {
        std::size_t j = 0;
        while (j < files.size() && !manifest->entries[i].Holds(files[j])) ++j;
        if (j == files.size()) throw kMismatch;
        file_of[i] = j;
      }
    } else {
      if (streams != files.size()) throw kMismatch;
      for (std::size_t i = 0; i < streams; ++i) file_of[i] = i;
    }
    // A style without files is done here, so it succeeds even for a direction that has no data
    // folder.
    if (streams == 0) return true;

    const std::optional<std::filesystem::path> folder = DataFolderOf(direction_);
    if (!folder) throw kUnsafe;
    for (std::size_t i = 0; i < streams; ++i) {
      const StyleFile& file = files[file_of[i]];
      if (!IsBareReference(file.reference) || !IsInside(file.path, *folder)) throw kUnsafe;
      (void)file_->ReadFileStreamSize(i);  // a damaged stream stops the import now
    }

    // Every clash is decided before anything is written, once per reference.
    const framework::HNDictionaryInformationHelper info(engine_.Get());
    std::map<Key, std::u16string> renamed;  // reference -> its new reference
    std::set<Key> decided;
    for (std::size_t i = 0; i < streams; ++i) {
      const StyleFile& file = files[file_of[i]];
      const Key key = KeyOf(file);
      // The question is raised by the first stream whose file exists, which may be a companion
      // while the dictionary itself is missing.
      if (decided.contains(key) || !FileExists(file.path)) continue;
      asking_.clear();
      // Taken from the whole walk, not just from the streams, so that CheckNewName also tests the
      // new paths of companions the export does not carry.
      for (const StyleFile& other : files) {
        if (KeyOf(other) == key) asking_.push_back(other);
      }
      // A new name needs the engine to name files anew.
      const bool can_rename = !info.GetDictionaryMangledName(file.reference_kind, u"A").empty();
      const StyleTransferOwner::ClashAnswer answer =
          owner_.AskClash(file.kind, file.path, owner_.DisplayName(prefs, file.reference),
                          can_rename ? this : nullptr);
      asking_.clear();
      using Choice = StyleTransferOwner::ClashAnswer::Choice;
      // No alert, since the user chose this; no reference has been changed yet.
      if (answer.choice == Choice::kCancel) return false;
      if (answer.choice == Choice::kNewName) {
        const std::u16string reference =
            info.GetDictionaryMangledName(file.reference_kind, answer.new_name);
        if (reference.empty() || !IsBareReference(reference)) throw kNoName;
        renamed[key] = reference;
      }
      // A choice to overwrite is recorded only here. With no entry in `renamed`, its files keep
      // their own paths as targets.
      decided.insert(key);
    }

    // Where each stream goes.
    std::vector<std::filesystem::path> targets(streams);
    std::map<Key, std::filesystem::path> new_paths;
    for (const auto& [key, reference] : renamed) {
      const std::filesystem::path path(ToUtf8(info.GetDictionaryFilePath(key.second, reference)));
      if (path.empty() || !path.is_absolute()) throw kNoName;
      new_paths[key] = path;
    }
    for (std::size_t i = 0; i < streams; ++i) {
      const StyleFile& file = files[file_of[i]];
      const auto renamed_path = new_paths.find(KeyOf(file));
      // A companion follows its reference: with `tail` "2" appended, "OLD2" becomes "NEW2" when
      // the reference's file moves from "OLD" to "NEW".
      targets[i] = renamed_path == new_paths.end() ? file.path : Rebase(file, renamed_path->second);
      // Checked again because a renamed path comes from the engine and was not covered by the
      // first check.
      if (!IsInside(targets[i], *folder)) throw kUnsafe;
    }

    // The style names its files by their new names.
    const StyleFileReferences references(direction_);
    // Done before writing, so a reference that cannot be replaced stops the import with no file
    // written. From here on `prefs` may hold new names even when the answer is false.
    for (const auto& [key, reference] : renamed) {
      if (!references.Replace(prefs, key.second, reference, key.first)) throw kNoName;
    }

    for (std::size_t i = 0; i < streams; ++i) {
      const std::vector<BYTE> bytes = file_->ReadFileStream(i);
      // For "C:\Data\Learn\a.dic" below "C:\Data" this is "Learn", the chain of folders to create
      // before the write.
      const std::filesystem::path relative = targets[i].parent_path().lexically_relative(*folder);
      if (!CreateDirectoryPath(folder->string()) ||
          !CreateFolderChain(folder->string(), relative.string())) {
        throw HresultException(STG_E_CANTSAVE);
      }
      WriteFileAtomically(targets[i], std::span<const BYTE>(bytes));
    }
    return true;
  } catch (const Refusal& refusal) {
    Refuse(refusal.english, refusal.japanese);
    return false;
  } catch (...) {
    owner_.ShowStyleFileError();
    return false;
  }
}

std::vector<std::filesystem::path> StyleImporter::RenamedPaths(
    std::u16string_view new_reference) const {
  std::vector<std::filesystem::path> paths;
  if (asking_.empty()) return paths;
  const framework::HNDictionaryInformationHelper info(engine_.Get());
  const std::filesystem::path primary(
      ToUtf8(info.GetDictionaryFilePath(asking_.front().reference_kind, new_reference)));
  // An empty list tells CheckNewName that the engine has no usable path for the name.
  if (primary.empty() || !primary.is_absolute()) return paths;
  for (const StyleFile& file : asking_) paths.push_back(Rebase(file, primary));
  return paths;
}

int StyleImporter::GetNewNameLimit(LONG kind) {
  return framework::HNDictionaryInformationHelper(engine_.Get()).LimitNewFileName(kind);
}

bool StyleImporter::NormalizeNewName(LONG kind, std::u16string& name) {
  if (direction_ != "Japanese to English" ||
      (kind != kUserDictionaries && kind != kTmaFiles && kind != kLearningFiles)) {
    return false;
  }
  const std::u16string before = name;
  MakeUpperFrom(name, 0);
  // True only when the conversion changed the name; other kinds and directions are left as typed.
  return name != before;
}

bool StyleImporter::CheckNewName(LONG kind, std::u16string_view new_name, std::u16string& error) {
  const framework::HNDictionaryInformationHelper info(engine_.Get());
  // The clashing file may be a companion with a kind of its own, but the name is given to the
  // reference, so the reference's kind decides.
  const LONG reference_kind = asking_.empty() ? kind : asking_.front().reference_kind;
  const int code = info.IsValidNewFileName(reference_kind, new_name);
  if (code != 0) {
    // The engine's own message, which it gives in Japanese.
    error = info.GetErrorMessage(code, u"Japanese");
    if (error.empty()) error = std::u16string(kNoName.japanese);
    return false;
  }
  const std::u16string reference = info.GetDictionaryMangledName(reference_kind, new_name);
  const std::vector<std::filesystem::path> paths =
      reference.empty() ? std::vector<std::filesystem::path>{} : RenamedPaths(reference);
  if (paths.empty()) {
    error = owner_.ui_index() == 0 ? kNoName.english : kNoName.japanese;
    return false;
  }
  for (const std::filesystem::path& path : paths) {
    std::error_code exists_error;
    // The link itself is examined, not its target, so a link that leads nowhere still counts as
    // taken.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, exists_error))) {
      error =
          owner_.ui_index() == 0 ? u"File already exists" : u"同じ名前のファイルは既に存在します。";
      return false;
    }
  }
  return true;
}

}  // namespace pellam::styles
