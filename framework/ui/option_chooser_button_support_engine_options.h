// OptionChooserButtonSupportEngineOptions: the style chooser button whose
// menu ends with an entry that starts the translation-style manager on the
// owner's pair and current style ("&Load Translation Style Manager" in the
// UI language). The editing of the current style is OptionChooser's
// EditCurrentStyle.
//
// Threading: the user-interface thread. Not guaranteed: the style manager
// starts (a failure is silent).
#pragma once

#include "framework/ui/option_chooser_button.h"

namespace pellam::framework {

class OptionChooserButtonSupportEngineOptions : public OptionChooserButton {
 public:
  using OptionChooserButton::OptionChooserButton;

  // Starts the style manager on the owner's pair and current style; nothing
  // without an owner.
  void StartStyleManager();

 protected:
  void AddExtraItems(OptionChooserMenu& menu) override;
};

}  // namespace pellam::framework
