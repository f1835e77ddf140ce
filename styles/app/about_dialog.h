// AboutDialog: the style manager's About box: the program's icon, the
// product's name (the machine's "ProductName", else "Pellam"), the
// program's name and version, and OK (a box that asks nothing has no
// Cancel; Escape closes it too).
//
// Threading: the user-interface thread. Not guaranteed: a product name
// when the machine's product key cannot be read (the built-in one shows).
#pragma once

#include <QDialog>

namespace pellam::styles {

class AboutDialog final : public QDialog {
 public:
  AboutDialog(QWidget* parent, int ui_index, const QString& program_name);
};

}  // namespace pellam::styles
