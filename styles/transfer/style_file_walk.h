// The reference walk: the user-data files that belong to a translation
// style on this machine, in one fixed order that the export and the import
// both run. The style's references come from "Dictionary_<n>",
// "UserSEFFile_<n>", "PreEditFile_<n>" and "PostEditFile_<n>" (and, for
// Japanese to English, "LearningFile_<n>"); English to Japanese adds the
// learning folder "LearningDirectory" when "UseLearning" is on. The
// preferences object says which kind a reference is; the engine's
// IHNDictionaryInformation says where its file lies. Files that come with a
// reference without being named are listed with it:
//   system dictionary (learning on)  the two fixed weights files of the learning folder
//   technical dictionary             its weights file in the learning folder (learning on);
//                                    the dictionary itself only when technical ones are included
//   Japanese-to-English user dict.   its ".pri" and ".tem" files; kind 128 when its
//                                    base name ends in "_"
//   Japanese-to-English TMA file     its path with "2", "3" and "4" appended
// An engine without IHNDictionaryInformation has no files: the walk is empty.
//
// Each file records the reference it follows from and how its path follows
// from that reference's own path (its `part`), so that a file keeps its
// place when the reference takes another name (Rebase) and the export file
// can say which stream holds which file.
//
// Threading: the caller's thread, which calls the engine and preferences
// objects. A failing call (a list that cannot be read, a kind question, a
// path the engine cannot give) raises HresultException: a walk that fails
// part way is an error, never a shorter list.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"

namespace pellam::styles {

struct StyleFile {
  // How the file's path follows from the path of its reference.
  enum class Part {
    kSelf,              // the reference's own file
    kReplaceExtension,  // the same base name with `tail` as extension
    kAppend,            // the path with `tail` appended
    kInFolder,          // the file `tail` in the reference's folder
  };

  std::filesystem::path path;  // on this machine
  LONG kind = 0;               // one UserDataKind bit
  std::u16string reference;    // the style's reference the file follows from
  LONG reference_kind = 0;     // the kind the reference is stored and located as
  Part part = Part::kSelf;
  std::string tail;

  bool operator==(const StyleFile&) const = default;
};

// The file's path had its reference's file been at `reference_path`.
std::filesystem::path Rebase(const StyleFile& file, const std::filesystem::path& reference_path);

struct StyleWalkOptions {
  bool only_existing = false;  // skip files that are missing or folders
  bool include_technical = false;
};

// The walk of `prefs`, a style of `direction` ("English to Japanese"),
// against the engine of that direction.
std::vector<StyleFile> CollectStyleFiles(std::string_view direction, IDispatch* engine,
                                         IDispatch* prefs, StyleWalkOptions options);

// Whether `path` names an existing file that is not a folder.
bool FileExists(const std::filesystem::path& path);

}  // namespace pellam::styles
