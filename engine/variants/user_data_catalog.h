// UserDataCatalog: the user-data files of one language pair, one file per
// item in a folder per kind under the pair's user-data folder ("USER",
// "TMA", "SEF", "PRE", "POST"; learning data is a folder under "LEARNING"),
// named by a client-given name and the kind's suffix (".zdu" + pair suffix
// and so on). Creates, renames, deletes and lists them, and answers the
// reference a style holds for a name.
//
// A name from a client never leaves its kind's folder: separators, ".",
// "..", control characters (NUL among them) and the other reserved
// characters are refused with a code; create and rename never replace an
// existing item; a new file appears whole or not at all.
// An item's companion files are made, renamed and deleted with it; a
// companion already there is kept. Stateless beyond its folder; any thread. Two processes racing on
// one name get one success and one kAlreadyExists; nothing else is guaranteed about concurrent
// changes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::variants {

class UserDataCatalog {
 public:
  // The codes the members answer; 0 is success.
  enum Code : int {
    kOk = 0,
    kEmptyName = 1,
    kNameTooLong = 2,
    kReservedCharacters = 3,
    kAlreadyExists = 4,
    kNotFound = 5,
    kUnsupportedKind = 6,
    kFileFailure = 7,
  };
  // The greatest length of a new name, in UTF-16 units, suffix excluded.
  static constexpr int kNameLimit = 40;

  // `pair_folder`: the pair's user-data folder; `pair_suffix`: "ej".
  UserDataCatalog(std::filesystem::path pair_folder, std::string_view pair_suffix);

  // Whether a new item of `kind` may be named `name` (a display name, a
  // file name with the kind's suffix, or a "file:///" reference).
  int Validate(long kind, std::u16string_view name) const;
  int Create(long kind, std::u16string_view name) const;
  int Delete(long kind, std::u16string_view name) const;
  int Rename(long kind, std::u16string_view new_name, std::u16string_view old_name) const;

  // Raise HresultException(E_INVALIDARG) for a name Validate refuses for its
  // form (kinds 1-3 and 6); the item need not exist.
  std::filesystem::path FilePath(long kind, std::u16string_view name) const;
  std::u16string Reference(long kind, std::u16string_view name) const;  // "file:///X.zduej"
  // The references of the items of kinds 2 and 4, in name order; none for
  // other kinds or a missing folder.
  std::vector<std::u16string> Available(long kind) const;

  // The text of a code in Japanese (`japanese`) or English; empty for an
  // unknown code.
  static std::u16string_view Message(int code, bool japanese);

 private:
  struct Kind {
    long kind;
    std::string_view folder;
    std::u16string_view suffix;  // before the pair suffix
  };
  static const Kind* FindKind(long kind);
  // The item's base name, or the code that refuses the name.
  int BaseName(long kind, std::u16string_view name, std::u16string* base) const;
  std::u16string Suffix(const Kind& kind) const;
  std::filesystem::path PathOf(const Kind& kind, std::u16string_view base) const;
  // The files that go with an item and move with it: the ".pri" and ".tem"
  // files of a J to E user dictionary, its example-sentence file's path with
  // "2", "3" and "4" appended, the two weights files in an E to J learning
  // folder.
  std::vector<std::filesystem::path> Companions(const Kind& kind,
                                                const std::filesystem::path& path) const;
  // A new file of one header line at `path`; kAlreadyExists when one is there.
  static int LinkNewFile(const std::filesystem::path& path);

  std::filesystem::path pair_folder_;
  std::u16string pair_suffix_;
};

}  // namespace pellam::variants
