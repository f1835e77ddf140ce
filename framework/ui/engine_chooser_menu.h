// EngineChooserMenu: the pop-up menu of the language-pair chooser button,
// built from the chooser's pairs. Up to four pairs give the flat menu: one
// item per pair with its flag, the current pair checked, pairs the owner
// grays out grayed. Five pairs or more give the grouped menu: the current
// pair with its flag (checked) and its reverse when offered, a separator,
// then one sub-menu per source language listing its targets (nothing
// grayed). Choosing an item hands its pair text to the callback, so a
// choice never depends on the position of the item.
//
// Threading: the user-interface thread. Not guaranteed: the pairs are still
// offered when the choice arrives (the chooser checks).
#pragma once

#include <functional>
#include <string>

#include "framework/choosers/engine_chooser.h"
#include "framework/ui/chooser_menu.h"

namespace pellam::framework {

class EngineChooserMenu : public ChooserMenu {
 public:
  using Choose = std::function<void(const std::string& pair)>;
  // The number of pairs from which the grouped menu is used.
  static constexpr std::size_t kGroupedFrom = 5;

  EngineChooserMenu(const EngineChooser& chooser, QWidget* button, Choose choose);

  bool grouped() const { return grouped_; }

 private:
  void AddFlatItems(const EngineChooser& chooser);
  void AddGroupedItems(const EngineChooser& chooser);
  QAction* AddPair(const std::string& pair, const QString& text, bool checked, bool grayed);

  Choose choose_;
  bool grouped_;
};

}  // namespace pellam::framework
