// What the two user-data dialogs share: the owner's callbacks (their base
// answers allow everything and change nothing), the listed files of an
// engine, the icon of a kind, and the creation of a new file with every
// check made before anything changes: the engine's verdict on the name and
// its length limit, a listed file of that name ignoring case, the owner's
// consent. Every refusal is told in an alert: the engine's own message in
// the UI language, or the fallback text when it has none.
//
// Threading: the user-interface thread, which calls the engine object.
// Not guaranteed: a name still free when the engine creates the file (other
// programs change the same folder; the engine then refuses).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QIcon>
#include <QString>
#include <QWidget>

#include "framework/engines/hn_dictionary_information_helper.h"
#include "framework/ui/input_file_name_dialog.h"
#include "platform/com/dispatch.h"

namespace pellam::styles {

struct UserDataFileEntry {
  LONG kind = 0;  // one kind bit
  std::u16string reference;
  std::u16string display_name;
  bool shown = true;
  bool preselected = false;
};

class UserDataFilesOwner : public framework::InputFileNameDialog::Owner {
 public:
  // Changes a typed name in place; true when it changed it.
  virtual bool NormalizeName(std::u16string& name) {
    (void)name;
    return false;
  }
  virtual bool NormalizeNameForKind(LONG kind, std::u16string& name) {
    (void)kind;
    (void)name;
    return false;
  }
  virtual bool IsFileShown(std::u16string_view reference) {
    (void)reference;
    return true;
  }
  virtual bool IsFilePreselected(std::u16string_view reference) {
    (void)reference;
    return false;
  }
  // A refusal sets `reason`, shown to the user.
  virtual bool MayCreateFile(std::u16string_view reference, std::u16string& reason) {
    (void)reference;
    (void)reason;
    return true;
  }
  // Deleting or renaming the file.
  virtual bool MayChangeFile(std::u16string_view reference, std::u16string& reason) {
    (void)reference;
    (void)reason;
    return true;
  }

  // The name dialog's text goes through the two operations above.
  bool FixName(QString& text) final;
  bool FixNameForMode(int mode, QString& text) final;
};

// The engine's files of each kind bit of `kinds`, from 1 upwards, in the
// engine's order, named by `preferences`; `owner` (may be null) decides
// what is shown and preselected.
std::vector<UserDataFileEntry> ListUserDataFiles(const framework::HNDictionaryInformationHelper& files,
                                                 LONG kinds, IDispatch* preferences,
                                                 UserDataFilesOwner* owner, int ui_index);

// The list's picture of a kind bit, marked when the current style uses the
// file.
QIcon UserDataKindIcon(LONG kind, bool in_use = false);

// The caption of the name prompt for a new file of `kind`.
QString NewFileCaption(LONG kind, int ui_index);

// Shows the engine's message for a non-zero code with alert `alert` (302 or
// 304), or `fallback` when the engine has none (code -1 has none).
void ReportEngineError(const framework::HNDictionaryInformationHelper& files, int code, int alert,
                       const QString& fallback, int ui_index, QWidget* parent);

// The reference a new (or renamed) file of `kind` called `name` gets, once
// the engine accepts the name and no file of `entries` has that reference
// (ignoring case); empty after an alert that says why not.
std::u16string CheckNewFileName(const framework::HNDictionaryInformationHelper& files, LONG kind,
                                std::u16string_view name,
                                const std::vector<UserDataFileEntry>& entries, int ui_index,
                                QWidget* parent);

// Checks the name as above, asks the owner, and has the engine create the
// file; its reference, or empty after an alert.
std::u16string CreateUserDataFile(const framework::HNDictionaryInformationHelper& files,
                                  UserDataFilesOwner* owner, LONG kind, std::u16string_view name,
                                  const std::vector<UserDataFileEntry>& entries, int ui_index,
                                  QWidget* parent);

}  // namespace pellam::styles
