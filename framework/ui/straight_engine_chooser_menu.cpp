/*
 * Builds the pair items of a drop-down menu and records which command id stands for which pair.
 */
#include "framework/ui/straight_engine_chooser_menu.h"

#include <QAction>

#include "framework/texts/ui_language_names.h"
#include "platform/text/utf.h"

namespace pellam::framework {

void StraightEngineChooserMenu::AddPairItems(const std::vector<std::string>& pairs,
                                             const std::string& current, int first_id,
                                             std::vector<PairCommand>& commands) {
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // With first_id 100, the third pair gets id 102. Entries already in `commands` are kept, so
    // the caller clears the table when reusing it.
    const int id = first_id + static_cast<int>(i);
    QAction* item = addAction(QString::fromStdU16String(DirectionDisplayName(ToUtf16(pairs[i]))));
    item->setData(id);
    item->setCheckable(pairs[i] == current);
    item->setChecked(pairs[i] == current);
    commands.push_back({pairs[i], id});
  }
}

}  // namespace pellam::framework
