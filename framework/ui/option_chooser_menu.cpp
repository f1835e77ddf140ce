/*
 * Turns the chooser's styles into menu items, each reporting its own style id when triggered.
 */
#include "framework/ui/option_chooser_menu.h"

#include <QAction>

namespace pellam::framework {

OptionChooserMenu::OptionChooserMenu(const OptionChooser& chooser, QWidget* button, Choose choose)
    : ChooserMenu(Kind::kStyles, button) {
  for (const std::string& style : chooser.styles()) {
    QAction* action = AddItem(QString::fromStdString(chooser.StyleDisplayName(style)),
                              chooser.IsCurrent(style), false);
    // Both captures are copies, since the callback runs after the constructor has returned.
    QObject::connect(action, &QAction::triggered, this, [choose, style] { choose(style); });
  }
}

}  // namespace pellam::framework
