// StyleFileReferences: finds, replaces and removes the references to one
// user-data file ("file:///" + a path, "builtin://" + a name) that
// translation styles hold. The user-data dialogs use it through the style
// manager's window, when a file is renamed or deleted; the style transfer
// uses it when an imported file takes another name.
//
// Where a kind is kept in a style:
//   system, user, technical dictionaries, TMA files  "Dictionary_<n>"
//   sentence-end-finder files                        "UserSEFFile_<n>", switch "UseUserSEF"
//   pre-edit / post-edit files                       "PreEditFile_<n>" / "PostEditFile_<n>",
//                                                    switches "UsePreEdit" / "UsePostEdit"
//   learning files, English to Japanese              the one value "LearningDirectory"
//   learning files, Japanese to English              "LearningFile_<n>", switch "UseLearning"
// Learning files of other directions are kept nowhere. System and technical
// dictionaries come with the engine: they are found, never changed here.
//
// One rule for every operation: references compare as file names do,
// ignoring case (CompareIgnoreCase), and every equal entry counts. A
// composite style holds its references in its two legs: each leg is
// searched and changed, with the leg's own direction choosing where its
// learning files are kept; a plain style has the direction given here.
// Removing the last file of a kind that has a switch turns the switch off
// ("0"); while one remains the switch stays.
//
// Threading: the caller's thread, which calls the styles' preferences
// objects. Not guaranteed: a style whose object fails midway keeps the
// changes made before the failure (the caller saves only what answered true).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"

namespace pellam::styles {

class StyleFileReferences {
 public:
  // `direction`: the styles' language pair, "<source> to <target>".
  explicit StyleFileReferences(std::string_view direction) : direction_(direction) {}

  // Whether the style names the file as a file of `kind`. Raises the
  // failing HRESULT of the preferences object (HresultException).
  bool Uses(IDispatch* style, LONG kind, std::u16string_view reference) const;
  // Takes the file out of the style; true when the style changed. Any
  // failure answers false.
  bool Remove(IDispatch* style, LONG kind, std::u16string_view reference) const noexcept;
  // Puts `new_reference` where the style named `old_reference`; true when the
  // style changed. Any failure answers false.
  bool Replace(IDispatch* style, LONG kind, std::u16string_view new_reference,
               std::u16string_view old_reference) const noexcept;
  // In the dictionary list, the first entry naming `old_reference` gives way
  // to `new_references` (in their order, at its place) unless their first is
  // empty or already listed, when it is only taken out. True when the entry
  // was found; any failure answers false.
  bool ReplaceDictionary(IDispatch* style, std::u16string_view old_reference,
                         const std::vector<std::u16string>& new_references) const noexcept;

  // The one comparison of references.
  static bool SameFile(std::u16string_view a, std::u16string_view b);

 private:
  std::string direction_;
};

}  // namespace pellam::styles
