// InputFileNameDialog: the one-line name entry box of the user-data dialogs.
// Its caption is the given title; the edit field (object name "1150")
// starts empty and holds at most the given number of characters; OK ("1")
// is enabled only while the field is not empty. Every change to a non-empty
// text is offered to the owner (FixNameForMode, then FixName when that
// changed nothing); a text the owner changed replaces the field's content
// with the caret kept where it was. OK stores the text as name().
//
// Threading: the user-interface thread. Not guaranteed: the owner sees each
// keystroke separately (a paste is one change).
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace pellam::framework {

class InputFileNameDialog final : public QDialog {
 public:
  class Owner {
   public:
    virtual ~Owner() = default;
    // Changes `text` in place; true when it changed it.
    virtual bool FixName(QString& text) {
      (void)text;
      return false;
    }
    virtual bool FixNameForMode(int mode, QString& text) {
      (void)mode;
      (void)text;
      return false;
    }
  };

  InputFileNameDialog(Owner* owner, const QString& title, int max_length, int mode,
                      QWidget* parent = nullptr);

  // The accepted text; empty until OK.
  const QString& name() const { return name_; }

 private:
  void OnEdited(const QString& text);

  Owner* owner_;
  int mode_;
  QLineEdit* edit_;
  QPushButton* ok_;
  QString name_;
};

}  // namespace pellam::framework
