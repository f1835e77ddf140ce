// DictionariesPage: the modal page on which the user edits which
// dictionaries and rule files one style uses, in order: system, technical
// and user dictionaries, example-sentence (TMA) files, sentence-end-finder,
// pre-edit and post-edit files. Load adds files through DictionariesDialog
// (files already listed are not offered), New creates a user dictionary or
// TMA file there and lists it, Remove, Up and Down edit the list. How many
// technical and user dictionaries and TMA files a style may hold, and
// whether user files may be created and removed, depend on the engine's
// language pair (a table); a file beyond a limit is refused with an alert,
// once per kind and Load.
//
// Every question about a reference (its kind, whether the engine takes it)
// is asked of the style's preferences object. The page opens on the
// references the engine validates; OK writes the list back into the object
// (the dictionary list, and each rule-file list with its "use" switch);
// storing the style is the caller's business. Cancel writes nothing; a file
// created with New stays on disk.
//
// Threading: the user-interface thread, which calls the engine objects.
// Not guaranteed: a failing preferences call inside a button is shown as an
// alert and leaves the list as it was before that button.
#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include "common/style/preferences_accessor.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "styles/app/dictionaries_dialog.h"

namespace pellam::styles {

class DictionariesPage final : public QDialog, private DictionariesDialog::Owner {
 public:
  // The limits of the engine's pair are settled here; raises
  // HresultException when the engine cannot tell its pair.
  DictionariesPage(QWidget* parent, int ui_index, IDispatch* engine, IDispatch* preferences);

  // The list as shown: the references in order.
  const std::vector<std::u16string>& entries() const { return entries_; }

 private:
  struct Limits {
    bool tma_allowed = false;
    bool user_files_editable = true;
    int technical = 0;
    int user = 0;
    int tma = 0;
    QString technical_message;
    QString user_message;
  };

  void FillFromStyle();
  void Refresh();
  void UpdateControls();
  // The row's kind (the position of its kind bit); -1 when unknown.
  int EntryKind(const std::u16string& reference) const;
  bool CanRemove(const std::u16string& reference) const;
  // Whether the list holds the reference, ignoring case.
  bool IsListed(std::u16string_view reference) const;
  // How many listed references the style's kind test answers for.
  using KindTest = bool (PreferencesAccessor::*)(std::u16string_view) const;
  int Count(KindTest is) const;
  // Inserts before `position` (-1: at the end) unless listed; true then.
  bool InsertEntry(const std::u16string& reference, int position);
  void Select(int row);
  int LastSelected() const;
  void OnLoad();
  void OnNew();
  void OnRemove();
  void OnMove(int by);
  void OnOk();
  // Runs `handler`, showing the alert of a failing preferences call.
  template <typename Handler>
  void Guarded(Handler&& handler);

  // DictionariesDialog::Owner
  bool IsFileShown(std::u16string_view reference) override;
  bool MayChangeFile(std::u16string_view reference, std::u16string& reason) override;

  int ui_index_;
  ComPtr<IDispatch> engine_;
  ComPtr<IDispatch> preferences_;
  std::u16string source_;
  std::u16string target_;
  Limits limits_;
  bool new_mode_ = false;
  std::vector<std::u16string> entries_;
  QTreeWidget* list_;
  QPushButton* up_;
  QPushButton* down_;
  QPushButton* load_;
  QPushButton* remove_;
  QPushButton* new_;
};

}  // namespace pellam::styles
