/*
 * Maps a client-given name and a kind to a path under the language pair's folder, and creates,
 * removes, renames and lists what lies there. BaseName is the gate: an operation that takes a name
 * runs it first, and PathOf builds a path only from a base it accepted. Creating, deleting and
 * renaming then derive the side files from that path through Companions. These operations answer
 * codes that Message puts into words, while FilePath and Reference throw on a refused name.
 */
#include "engine/variants/user_data_catalog.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "platform/base/hresult_exception.h"
#include "platform/fs/file_paths.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

constexpr long kLearningKind = 128;
constexpr std::u16string_view kReferencePrefix = u"file:///";
constexpr std::u16string_view kReserved = u"\\/:*?\"<>|";

// Looks at the entry itself, not at a link's target, so a dangling symbolic link still counts as
// an existing item.
bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::filesystem::path PathFromUtf16(std::u16string_view text) {
  return std::filesystem::path(ToUtf8(text));
}

}  // namespace

UserDataCatalog::UserDataCatalog(std::filesystem::path pair_folder, std::string_view pair_suffix)
    : pair_folder_(std::move(pair_folder)), pair_suffix_(ToUtf16(pair_suffix)) {}

// Matches the whole value, so a sum of two kinds such as 6 finds nothing. The table is static,
// which keeps the returned pointer valid after the call.
const UserDataCatalog::Kind* UserDataCatalog::FindKind(long kind) {
  static constexpr Kind kKinds[] = {
      {2, "USER", u".zdu"}, {4, "TMA", u".zdm"},   {8, "SEF", u".sef"},
      {16, "PRE", u".pre"}, {32, "POST", u".pst"}, {kLearningKind, "LEARNING", u".lrn"},
  };
  for (const Kind& k : kKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

std::u16string UserDataCatalog::Suffix(const Kind& kind) const {
  return std::u16string(kind.suffix) + pair_suffix_;
}

// Learning items are folders without a suffix on disk, though BaseName strips one and Reference
// adds one. For pair "ej" and base "X", kind 2 gives USER/X.zduej and kind 128 gives LEARNING/X.
std::filesystem::path UserDataCatalog::PathOf(const Kind& kind, std::u16string_view base) const {
  std::u16string name(base);
  if (kind.kind != kLearningKind) name += Suffix(kind);
  return pair_folder_ / kind.folder / PathFromUtf16(name);
}

int UserDataCatalog::BaseName(long kind, std::u16string_view name, std::u16string* base) const {
  const Kind* k = FindKind(kind);
  if (k == nullptr) return kUnsupportedKind;
  // The prefix has to go before the character check, which would refuse its colon and slashes.
  if (StartsWithIgnoreAsciiCase(name, kReferencePrefix))
    name.remove_prefix(kReferencePrefix.size());
  const std::u16string suffix = Suffix(*k);
  if (EndsWithIgnoreAsciiCase(name, suffix)) name.remove_suffix(suffix.size());
  // A bare suffix such as ".zduej" ends here too; front() and back() below need at least one unit.
  if (name.empty()) return kEmptyName;
  for (char16_t unit : name) {
    if (unit < 0x20 || unit == 0x7F || kReserved.find(unit) != std::u16string_view::npos) {
      return kReservedCharacters;
    }
  }
  // "." and "..", and names the file system would trim or hide.
  if (name.front() == u'.' || name.back() == u'.' || name.front() == u' ' || name.back() == u' ') {
    return kReservedCharacters;
  }
  if (!Utf16ToUtf8(name, BadUnits::kRefuse)) return kReservedCharacters;
  // Counted after stripping, so a reference may exceed 40 units while its base fits. A surrogate
  // pair counts as two.
  if (name.size() > static_cast<size_t>(kNameLimit)) return kNameTooLong;
  base->assign(name);
  return kOk;
}

// The answer is a snapshot that another process can outdate, so Create does not depend on it and
// detects an existing item by itself.
int UserDataCatalog::Validate(long kind, std::u16string_view name) const {
  std::u16string base;
  if (int code = BaseName(kind, name, &base); code != kOk) return code;
  return Exists(PathOf(*FindKind(kind), base)) ? kAlreadyExists : kOk;
}

int UserDataCatalog::Create(long kind, std::u16string_view name) const {
  std::u16string base;
  if (int code = BaseName(kind, name, &base); code != kOk) return code;
  const Kind& k = *FindKind(kind);
  const std::filesystem::path path = PathOf(k, base);
  if (!CreateFolderChain(path.parent_path())) return kFileFailure;
  if (k.kind == kLearningKind) {
    // mkdir tests and creates in one step, so only one of two racing callers succeeds.
    if (::mkdir(path.c_str(), 0700) != 0) return errno == EEXIST ? kAlreadyExists : kFileFailure;
  } else if (int code = LinkNewFile(path); code != kOk) {
    return code;
  }
  // The item is claimed; companions left by an earlier item are kept.
  for (const auto& companion : Companions(k, path)) {
    // Learning companions lie inside the item's folder, so this has to follow the mkdir.
    // kAlreadyExists is passed over.
    if (int code = LinkNewFile(companion); code == kFileFailure) return code;
  }
  return kOk;
}

int UserDataCatalog::Delete(long kind, std::u16string_view name) const {
  std::u16string base;
  if (int code = BaseName(kind, name, &base); code != kOk) return code;
  const Kind& k = *FindKind(kind);
  const std::filesystem::path path = PathOf(k, base);
  // remove_all reports no error for a missing path, so absence has to be noticed here.
  if (!Exists(path)) return kNotFound;
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return kFileFailure;
  // Errors here do not change the result. Learning companions have already gone with their folder.
  for (const auto& companion : Companions(k, path)) std::filesystem::remove(companion, error);
  return kOk;
}

int UserDataCatalog::Rename(long kind, std::u16string_view new_name,
                            std::u16string_view old_name) const {
  std::u16string new_base;
  std::u16string old_base;
  if (int code = BaseName(kind, old_name, &old_base); code != kOk) return code;
  if (int code = BaseName(kind, new_name, &new_base); code != kOk) return code;
  const Kind& k = *FindKind(kind);
  const std::filesystem::path from = PathOf(k, old_base);
  const std::filesystem::path to = PathOf(k, new_base);
  if (!Exists(from)) return kNotFound;
  const auto from_companions = Companions(k, from);
  const auto to_companions = Companions(k, to);
  // Checked before the item moves, so a companion name found taken here refuses the rename with
  // nothing changed.
  for (const auto& companion : to_companions) {
    if (Exists(companion)) return kAlreadyExists;
  }
  // A plain rename would overwrite an existing target; with RENAME_NOREPLACE the kernel answers
  // EEXIST instead.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return errno == EEXIST ? kAlreadyExists : kFileFailure;
  }
  int code = kOk;
  // Both lists come from the same kind and pair, so index i stands for the same companion in each.
  for (size_t i = 0; i < from_companions.size(); ++i) {
    // A companion may be absent. Those of a learning item have moved with their folder, so their
    // old paths are skipped.
    if (!Exists(from_companions[i])) continue;
    if (::renameat2(AT_FDCWD, from_companions[i].c_str(), AT_FDCWD, to_companions[i].c_str(),
                    RENAME_NOREPLACE) != 0) {
      code = kFileFailure;
    }
  }
  return code;
}

std::vector<std::filesystem::path> UserDataCatalog::Companions(
    const Kind& kind, const std::filesystem::path& path) const {
  std::vector<std::filesystem::path> companions;
  if (pair_suffix_ == u"je" && kind.kind == 2) {
    for (const char* extension : {".pri", ".tem"}) {
      // Replaces the last extension, pair suffix included: "A.zduje" gives "A.pri" and "A.tem".
      companions.push_back(std::filesystem::path(path).replace_extension(extension));
    }
  } else if (pair_suffix_ == u"je" && kind.kind == 4) {
    // Appends after the suffix: "B.zdmje" gives "B.zdmje2", which Available leaves out because it
    // no longer ends in the suffix.
    for (const char* number : {"2", "3", "4"}) companions.push_back(path.string() + number);
  } else if (pair_suffix_ == u"ej" && kind.kind == kLearningKind) {
    companions.push_back(path / "Halvorn E to J Dictionary- Weights.xml");
    companions.push_back(path / "Halvorn E to J Proper Noun- Weights.xml");
  }
  return companions;
}

int UserDataCatalog::LinkNewFile(const std::filesystem::path& path) {
  // Made aside and linked in under its name: link never replaces, so a file
  // that appeared meanwhile stays as it was, and the new one appears whole.
  std::string aside = (path.parent_path() / ".new-XXXXXX").string();
  // mkostemp writes the chosen name into aside. The file lies in the target's folder because a
  // hard link cannot cross file systems, and BaseName refuses a leading dot, so no item can have
  // its name.
  const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
  if (fd < 0) return kFileFailure;
  const std::string_view header = "# Pellam user data\n";
  const bool written =
      ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size()) &&
      ::fsync(fd) == 0;
  ::close(fd);
  const int linked = written ? ::link(aside.c_str(), path.c_str()) : -1;
  // Saved at once, since unlink may change errno.
  const int link_error = errno;
  ::unlink(aside.c_str());
  if (linked == 0) return kOk;
  // When the write failed, link was not called and errno comes from an earlier call, so EEXIST
  // counts only with written true.
  return written && link_error == EEXIST ? kAlreadyExists : kFileFailure;
}

std::filesystem::path UserDataCatalog::FilePath(long kind, std::u16string_view name) const {
  std::u16string base;
  if (BaseName(kind, name, &base) != kOk) throw HresultException(E_INVALIDARG);
  return PathOf(*FindKind(kind), base);
}

std::u16string UserDataCatalog::Reference(long kind, std::u16string_view name) const {
  std::u16string base;
  if (BaseName(kind, name, &base) != kOk) throw HresultException(E_INVALIDARG);
  return std::u16string(kReferencePrefix) + base + Suffix(*FindKind(kind));
}

std::vector<std::u16string> UserDataCatalog::Available(long kind) const {
  std::vector<std::u16string> references;
  if (kind != 2 && kind != 4) return references;
  const Kind& k = *FindKind(kind);
  const std::u16string suffix = Suffix(k);
  std::error_code error;
  // A missing folder sets error and yields the end iterator, so the list stays empty.
  for (const auto& entry : std::filesystem::directory_iterator(pair_folder_ / k.folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::u16string name = ToUtf16(entry.path().filename().string());
    // The strict comparison leaves out a file named by the suffix alone, whose base would be
    // empty.
    if (name.size() > suffix.size() && EndsWithIgnoreAsciiCase(name, suffix)) {
      references.push_back(std::u16string(kReferencePrefix) + name);
    }
  }
  std::sort(references.begin(), references.end());
  return references;
}

// Rows follow the numeric values of Code, so a new code needs its text at the same index. Codes
// such as -1 and 8 give an empty view.
std::u16string_view UserDataCatalog::Message(int code, bool japanese) {
  static constexpr std::u16string_view kMessages[][2] = {
      {u"The operation succeeded.", u"正常に終了しました。"},
      {u"The name is empty.", u"名前が空です。"},
      {u"The name is too long.", u"名前が長すぎます。"},
      {u"The name contains characters that cannot be used.",
       u"名前に使用できない文字が含まれています。"},
      {u"A file with the same name already exists.", u"同じ名前のファイルは既に存在します。"},
      {u"The file does not exist.", u"ファイルが存在しません。"},
      {u"This kind of user data is not supported.",
       u"この種類のユーザデータには対応していません。"},
      {u"The file could not be written.", u"ファイルを書き込めませんでした。"},
  };
  if (code < 0 || code >= static_cast<int>(std::size(kMessages))) return {};
  return kMessages[code][japanese ? 1 : 0];
}

}  // namespace pellam::variants
