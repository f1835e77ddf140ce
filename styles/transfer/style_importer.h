// StyleImporter: one Import command. OpenStyleFile asks the owner for a
// style export file and reads its name, record and summary information into
// a preferences object; ImportFiles, after the window has confirmed the
// style's name, writes the copied user-data files into this machine's
// user-data folder of the direction.
//
// The file is untrusted. Before anything is written:
//   - streams are paired with the files of this machine's reference walk
//     through the file's manifest (its direction must be this one, each
//     stream must name a file of the walk); a file without a manifest must
//     hold exactly as many streams as the walk lists, paired by position;
//   - every reference that brings a file is a bare name (no separator, not
//     "." or ".."), and every target resolves inside the direction's
//     user-data folder (links followed);
//   - every stream is whole (its count within its bytes);
//   - every clash is asked: once per reference, whose answer covers all of
//     its files, so a dictionary given a new name takes its companions
//     along. A new name the engine cannot turn into a reference and an
//     absolute path is refused with an alert; when the engine cannot name a
//     file anew at all, only overwriting is offered.
// Files are then written each atomically (temporary file, rename). A
// refused file, a cancelled question or a failure shows the owner's alert
// where the user did not cause it, and answers false; a failure while
// writing leaves the files written before it.
//
// Threading: the user-interface thread. The importer keeps the file open
// (read into memory) from OpenStyleFile until it goes.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "styles/transfer/style_export_file.h"
#include "styles/transfer/style_file_walk.h"
#include "styles/transfer/style_transfer_owner.h"

namespace pellam::styles {

class StyleImporter final : public NewNameRules {
 public:
  StyleImporter(IDispatch* engine, std::string direction, StyleTransferOwner& owner);
  StyleImporter(const StyleImporter&) = delete;
  StyleImporter& operator=(const StyleImporter&) = delete;
  ~StyleImporter();

  // The open chooser, then ReadStyleFile. False when cancelled or unreadable.
  bool OpenStyleFile(IDispatch* prefs, std::u16string& name);
  // Reads the file's style into `prefs` and its name; false (alert 304
  // shown) when the file cannot be read as a style export file.
  bool ReadStyleFile(const std::filesystem::path& path, IDispatch* prefs, std::u16string& name);
  // Writes the style's files; true when all were written (the references
  // in `prefs` follow the new names chosen). See the header comment.
  bool ImportFiles(IDispatch* prefs);

  // The user-data folder of a direction ("English to Japanese"), as the
  // engine's paths lie in it; nullopt for a direction without one.
  static std::optional<std::filesystem::path> DataFolderOf(std::string_view direction);

  // NewNameRules, for the clash being asked.
  int GetNewNameLimit(LONG kind) override;
  bool NormalizeNewName(LONG kind, std::u16string& name) override;
  bool CheckNewName(LONG kind, std::u16string_view new_name, std::u16string& error) override;

 private:
  // The files of the reference being asked about, rebased on a new name.
  std::vector<std::filesystem::path> RenamedPaths(std::u16string_view new_reference) const;
  void Refuse(std::u16string_view english, std::u16string_view japanese);

  std::string direction_;
  ComPtr<IDispatch> engine_;
  StyleTransferOwner& owner_;
  std::optional<StyleExportFile> file_;
  // While a clash is asked: the files of its reference.
  std::vector<StyleFile> asking_;
};

}  // namespace pellam::styles
