// CascadingEngineChooserMenu: a drop-down menu of language pairs grouped by
// source language, for a window that keeps its own pairs and current pair:
// when the reverse of the current pair is listed too, the current pair
// (checked) and its reverse come first, then a separator; then one
// sub-menu per source language in order of first appearance, listing its
// targets, the current pair's group and target checked. Items carry their
// command ids as data, as StraightEngineChooserMenu's do.
//
// Threading: the user-interface thread. Not guaranteed: a second
// AddPairItems on the same menu does not add the items again.
#pragma once

#include <string>
#include <vector>

#include <QMenu>

#include "framework/ui/straight_engine_chooser_menu.h"

namespace pellam::framework {

class CascadingEngineChooserMenu : public QMenu {
 public:
  using QMenu::QMenu;

  // Appends one entry per pair to `commands`. The top items are added only
  // when both the current pair and its reverse are listed.
  void AddPairItems(const std::vector<std::string>& pairs, const std::string& current, int first_id,
                    std::vector<PairCommand>& commands);
};

}  // namespace pellam::framework
