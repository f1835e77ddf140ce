/*
 * Adds a last menu entry that starts the style manager with the pair and style in force when it is
 * triggered.
 */
#include "framework/ui/option_chooser_button_support_engine_options.h"

#include <QAction>

#include "framework/app/shared_applets.h"
#include "framework/texts/ui_texts.h"
#include "framework/ui/option_chooser_menu.h"

namespace pellam::framework {

// The namespace-qualified call is needed because this member hides the free function of the same
// name.
void OptionChooserButtonSupportEngineOptions::StartStyleManager() {
  if (!owner()) return;
  (void)framework::StartStyleManager(owner()->GetCurrentLanguagePair(), current_style());
}

void OptionChooserButtonSupportEngineOptions::AddExtraItems(OptionChooserMenu& menu) {
  menu.addSeparator();
  QAction* manager = menu.addAction(QString::fromStdU16String(UiText(ui_text::kLoadStyleManager)));
  QObject::connect(manager, &QAction::triggered, this, [this] { StartStyleManager(); });
}

}  // namespace pellam::framework
