// GeneralOptionsPage: what happens after files are queued (translate at once,
// open the result) and where and in which format results are written
// ("SaveDesignateFolder", "SaveTranslatoinFolder", "OutputFileFormat" of
// VantrelPrefFile). The check boxes' missing values are written with their
// defaults when the page loads; the folder and the format only on OK. The
// folder text typed or chosen lives for the program's run (the next sheet
// shows it even after a Cancel).
//
// Threading: the GUI thread. Not guaranteed: a stored format outside 0-2
// selects no button and is kept unless the user picks one.
#pragma once

#include <filesystem>
#include <string>

#include "batch/app/property_page.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace pellam::batch {

// The documents folder, without a trailing separator unless it is the root.
std::string GetDefaultOutputFolder();
// True for an absolute path, not the root, that names an existing folder.
bool IsUsableOutputFolder(const std::string& path);

class GeneralOptionsPage final : public PropertyPage {
 public:
  GeneralOptionsPage();

  // True when the folder is not used or is usable.
  bool ValidateFolder() const;
  void LoadValues() override;
  void SaveValues() override;
  void UpdateControls() override;

  QCheckBox* start_at_once() const { return start_at_once_; }
  QCheckBox* open_result() const { return open_result_; }
  QCheckBox* save_in_folder() const { return save_in_folder_; }
  QLineEdit* folder() const { return folder_; }
  QButtonGroup* format() const { return format_; }
  QPushButton* browse() const { return browse_; }
  QPushButton* default_folder() const { return default_folder_; }

 private:
  void Browse();

  QCheckBox* start_at_once_;
  QCheckBox* open_result_;
  QCheckBox* save_in_folder_;
  QLineEdit* folder_;
  QPushButton* browse_;
  QPushButton* default_folder_;
  QButtonGroup* format_;
};

}  // namespace pellam::batch
