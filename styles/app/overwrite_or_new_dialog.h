// OverwriteOrNewDialog: the import's question for a file that exists
// already: overwrite it (checked at start) or save the imported file under a
// new name. The new-name box is enabled with its radio button, limited to
// the rules' longest name, and puts what is typed into the engine's form as
// it is typed (selection kept); OK needs a non-empty name there, and a name
// the rules refuse shows alert 302 with their reason and keeps the dialog
// open. Without rules (the engine cannot name files anew) only overwriting
// is offered. Object names follow the control ids: "1007" the file's kind
// and name, "1009" overwrite, "1010" new name, "1008" the name box.
//
// Threading: the user-interface thread.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "styles/transfer/style_transfer_owner.h"

namespace pellam::styles {

class OverwriteOrNewDialog final : public QDialog {
 public:
  // `rules` (may be null) must outlive the dialog.
  OverwriteOrNewDialog(QWidget* parent, int ui_index, LONG kind, const QString& display_name,
                       NewNameRules* rules);

  bool overwrite() const { return overwrite_->isChecked(); }
  QString new_name() const { return name_->text(); }

  void accept() override;

 private:
  void OnChoiceChanged();
  void OnTextChanged();

  int ui_index_;
  LONG kind_;
  NewNameRules* rules_;
  QRadioButton* overwrite_;
  QRadioButton* rename_;
  QLineEdit* name_;
  QPushButton* ok_;
};

}  // namespace pellam::styles
