// UserDataDialog: the style manager's modeless tool window for the user
// data of the current language pair. It lists the engine's files of the
// pair's kinds (one kind or all) with the styles that use each, marks those
// the current style uses, and creates, renames, deletes (a preset, whose
// name begins with "_", is emptied instead) and opens files. A file renamed
// or deleted is followed by every style of the pair through the owner, and
// the owner's user-data folder watch is paused while the dialog changes the
// folder itself (only then: the owner's summary follows the folder while
// the dialog is hidden too). Every change is checked first: a new name by the engine
// (validity and length) and against the listed files, a file that styles
// use after a question.
//
// Open starts the file's editor: a user dictionary's through the machine's
// tool command "Command_07", or the engine's user-dictionary editor when
// that command is missing or cannot start; an example-sentence file's
// through the engine's TMA editor (its failure is shown). The editors
// started are held until the dialog goes, so that they keep running.
//
// Placement, column widths, the kind chosen and "loaded only" (list only
// the current style's files) are kept in the settings given.
//
// Threading: the user-interface thread, which calls the engine object.
// Not guaranteed: the list is current between the owner's reloads (other
// programs change the same folder).
#pragma once

#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QTreeWidget>

#include "common/prefs/registry_interface.h"
#include "framework/engines/features_supported_helper.h"
#include "framework/engines/hn_dictionary_information_helper.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "styles/app/user_data_files.h"

namespace pellam::styles {

class UserDataDialog final : public QDialog {
 public:
  class Owner : public UserDataFilesOwner {
   public:
    // The display names of the pair's styles that use the file.
    virtual std::vector<std::string> StylesUsingFile(LONG kind, std::u16string_view reference) {
      (void)kind;
      (void)reference;
      return {};
    }
    // Every style that names `old_reference` names `new_reference` instead
    // (empty: the file is taken out).
    virtual bool ReplaceFileInStyles(LONG kind, std::u16string_view new_reference,
                                     std::u16string_view old_reference) {
      (void)kind;
      (void)new_reference;
      (void)old_reference;
      return true;
    }
    virtual bool IsFileInCurrentStyle(LONG kind, std::u16string_view reference) {
      (void)kind;
      (void)reference;
      return false;
    }
    // The owner's reaction to changes of the user-data folder, off or on.
    virtual void EnableUserDataWatch(bool on) { (void)on; }
  };

  // Command identifiers (the toolbar actions' object names).
  static constexpr int kNew = 1151;
  static constexpr int kRename = 1152;
  static constexpr int kDelete = 1153;
  static constexpr int kOpen = 1154;

  // Made hidden. `owner` and `settings` outlive the dialog; an empty
  // caption keeps the dialog's own.
  UserDataDialog(QWidget* parent, Owner* owner, const QString& caption,
                 RegistryInterface* settings, int ui_index);
  ~UserDataDialog() override;

  // Switches to an engine and the pair's kinds; nothing happens for the
  // engine held. Raises HresultException when the engine gives no default
  // preferences.
  void SetEngine(IDispatch* engine, LONG kinds);
  // Shows the window (reading the files when it was hidden, or when
  // `reload`) and fills the list.
  void ShowDialog(bool reload);
  void HideDialog();
  // Marks the files of the newly selected style.
  void SetCurrentStyle(const std::string& style);

  QAction* command(int id) const;
  bool loaded_only() const { return loaded_only_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void LoadEntries();
  void FillList();
  void UpdateCommands();
  // The owner's answers; a style that cannot be read (its call raises)
  // counts as not using the file.
  bool InCurrentStyle(const UserDataFileEntry& entry);
  std::vector<std::string> StylesUsing(const UserDataFileEntry& entry);
  // The entry of the one selected item; null otherwise.
  UserDataFileEntry* SelectedEntry();
  void OnNew();
  void OnRename();
  void OnDelete();
  void OnOpen();
  void ShowContextMenu(const QPoint& global);
  void KeepEditor(ComPtr<IDispatch> editor);
  // The question before changing a file; true for Yes.
  bool Ask(const QString& question, const UserDataFileEntry& entry);
  void RestorePlacement();
  void SavePlacement();

  Owner* owner_;
  RegistryInterface* settings_;
  int ui_index_;
  ComPtr<IDispatch> engine_;
  ComPtr<IDispatch> defaults_;
  framework::HNDictionaryInformationHelper files_{nullptr};
  framework::IFeaturesSupportedHelperCache features_;
  LONG kinds_ = 0;
  int current_kind_ = -1;
  std::string current_style_;
  bool loaded_only_ = false;
  bool may_create_user_ = false;
  bool may_create_tma_ = false;
  bool can_new_ = false;
  int name_limit_ = -1;
  std::vector<UserDataFileEntry> entries_;
  QComboBox* kind_list_;
  QTreeWidget* list_;
  std::vector<std::pair<int, QAction*>> commands_;
  std::vector<ComPtr<IDispatch>> editors_;  // the editors started, kept running
};

}  // namespace pellam::styles
