// OptionChooserMenu: the pop-up menu of the style chooser buttons: one item
// per style of the chooser's list, by display name, the current style
// checked; the buttons append their own items after the styles. Choosing a
// style hands its id to the callback, so a choice never depends on the
// position of the item.
//
// Threading: the user-interface thread. Not guaranteed: the style still
// exists when the choice arrives.
#pragma once

#include <functional>
#include <string>

#include "framework/choosers/option_chooser.h"
#include "framework/ui/chooser_menu.h"

namespace pellam::framework {

class OptionChooserMenu : public ChooserMenu {
 public:
  using Choose = std::function<void(const std::string& style)>;

  OptionChooserMenu(const OptionChooser& chooser, QWidget* button, Choose choose);
};

}  // namespace pellam::framework
