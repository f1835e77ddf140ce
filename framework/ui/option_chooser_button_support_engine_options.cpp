#include "framework/ui/option_chooser_button_support_engine_options.h"

#include <QAction>

#include "framework/shared_applets.h"
#include "framework/ui/option_chooser_menu.h"
#include "framework/ui_texts.h"

namespace pellam {

void OptionChooserButtonSupportEngineOptions::StartStyleManager() {
  if (!owner()) return;
  (void)pellam::StartStyleManager(owner()->GetCurrentLanguagePair(), current_style());
}

void OptionChooserButtonSupportEngineOptions::AddExtraItems(OptionChooserMenu& menu) {
  menu.addSeparator();
  QAction* manager = menu.addAction(QString::fromStdU16String(UiText(ui_text::kLoadStyleManager)));
  QObject::connect(manager, &QAction::triggered, this, [this] { StartStyleManager(); });
}

}  // namespace pellam
