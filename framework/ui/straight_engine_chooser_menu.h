// StraightEngineChooserMenu: a plain drop-down menu of language pairs for a
// window that keeps its own pairs and current pair (a toolbar button's
// arrow): one item per pair, by display name, the current pair checked.
// Each item carries its command id as its data (first id + the pair's
// index); the command table says which id stands for which pair.
//
// Threading: the user-interface thread. Not guaranteed: a second
// AddPairItems on the same menu does not add the items again.
#pragma once

#include <string>
#include <vector>

#include <QMenu>

namespace pellam::framework {

struct PairCommand {
  std::string pair;
  int id;
  bool operator==(const PairCommand&) const = default;
};

class StraightEngineChooserMenu : public QMenu {
 public:
  using QMenu::QMenu;

  // Appends one entry per pair to `commands`.
  void AddPairItems(const std::vector<std::string>& pairs, const std::string& current, int first_id,
                    std::vector<PairCommand>& commands);
};

}  // namespace pellam::framework
