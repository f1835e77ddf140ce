// DictionariesDialog: the modal chooser of one language pair's user-data
// files. It lists the files of a set of kinds (one kind at a time, or all
// of them), and answers the references the user chose, or the reference of
// a file it created for a typed name. Three uses:
//   - Load: choose existing files (the engine lists them); New creates a
//     file of the kind shown on the way, listed selected;
//   - New (name entry): type the name of a new file, created on OK;
//   - Choose: among references the caller lists, with their kinds and
//     names (no engine); a reference listed twice shows once.
// What is listed, preselected and allowed is asked of the owner; file
// creation goes through CreateUserDataFile (user_data_files.h). A file
// created stays on disk whatever the dialog ends with.
//
// Threading: the user-interface thread, which calls the engine object.
// Not guaranteed: the listed files still exist when the caller reads the
// references.
#pragma once

#include <string>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "framework/engines/hn_dictionary_information_helper.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "styles/app/user_data_files.h"

namespace pellam::styles {

class DictionariesDialog final : public QDialog {
 public:
  using Owner = UserDataFilesOwner;

  struct Use {
    QString caption;
    LONG kinds = 0;
    bool name_entry = false;
    bool single_selection = false;
    bool offer_new = false;
  };

  // Engine-backed. Sets `preferences` on the engine first; raises
  // HresultException (E_NOINTERFACE for an engine without the interface)
  // when that fails. `owner` may be null.
  DictionariesDialog(QWidget* parent, Owner* owner, IDispatch* engine, IDispatch* preferences,
                     const Use& use, int ui_index);
  // List-backed (Choose): each entry's kind, reference and display name.
  DictionariesDialog(QWidget* parent, Owner* owner, const QString& caption, LONG kinds,
                     const std::vector<UserDataFileEntry>& listed, int ui_index);

  // After OK: the chosen references in list order (Load, Choose), or the
  // created file's reference (New, and a file made with New in Load).
  const std::vector<std::u16string>& chosen_references() const { return chosen_; }
  const std::u16string& new_reference() const { return new_reference_; }

 private:
  void Build();
  // The kind of the kind list's item `index`: its bit, or every kind for
  // "All Files" (0 in name entry).
  LONG KindAt(int index) const;
  void FillList();
  void UpdateButtons();
  void OnNameEdited(const QString& text);
  void OnNew();
  void OnOk();
  // Creates the file and lists it selected; false after an alert.
  bool CreateFile(LONG kind, const QString& name);

  Owner* owner_;
  ComPtr<IDispatch> engine_;
  ComPtr<IDispatch> preferences_;
  framework::HNDictionaryInformationHelper files_{nullptr};
  Use use_;
  int ui_index_;
  int name_limit_ = -1;
  std::vector<UserDataFileEntry> entries_;
  std::vector<std::u16string> chosen_;
  std::u16string new_reference_;
  QComboBox* kinds_ = nullptr;
  QPushButton* new_ = nullptr;
  QListWidget* list_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace pellam::styles
