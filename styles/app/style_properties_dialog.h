// StylePropertiesDialog: a style's properties ("<name> properties"): when it
// was created and last saved, read only, and its author and comments,
// edited. OK (always enabled) writes the author and comments into the
// style's preferences object; Cancel leaves it alone. OK and Cancel are in
// the UI language.
//
// Threading: the user-interface thread, which calls the preferences object.
// Not guaranteed: both texts written when the object fails (its alert is
// shown and the dialog stays open).
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::styles {

class StylePropertiesDialog final : public QDialog {
 public:
  // `title`: the style's name as shown; `preferences` is the style's own
  // object, kept for the dialog's life.
  StylePropertiesDialog(QWidget* parent, int ui_index, const QString& title,
                        IDispatch* preferences);

 private:
  void OnOk();

  ComPtr<IDispatch> preferences_;
  QLineEdit* author_;
  QPlainTextEdit* comments_;
};

}  // namespace pellam::styles
