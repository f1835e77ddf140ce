// The buttons row of the style manager's dialogs: OK ("1", the default
// button) and Cancel ("2", which rejects the dialog) at the right, their
// texts in the UI language. The caller connects OK.
//
// Threading: the user-interface thread.
#pragma once

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace pellam::styles {

// Adds the row to `layout`; answers the OK button.
QPushButton* AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout);

}  // namespace pellam::styles
