/*
 * Turns a flat list of language pairs into a two-level menu and a matching command table.
 * AddPairItems walks the pairs once, giving each an id and putting it into a group by source
 * language, then builds one sub-menu per group and adds the top items last. Nothing is connected
 * to a handler here: an item carries just the id in its data, which leads back to its pair through
 * `commands`.
 */
#include "framework/ui/cascading_engine_chooser_menu.h"

#include <algorithm>
#include <optional>

#include <QAction>

#include "framework/choosers/engine_chooser.h"
#include "framework/texts/ui_language_names.h"
#include "platform/text/utf.h"

namespace pellam::framework {

namespace {

QString DisplayName(const std::string& pair) {
  return QString::fromStdU16String(DirectionDisplayName(ToUtf16(pair)));
}

QString PartName(const std::string& language, DirectionPart part) {
  return QString::fromStdU16String(DirectionPartName(ToUtf16(language), part, true));
}

}  // namespace

void CascadingEngineChooserMenu::AddPairItems(const std::vector<std::string>& pairs,
                                              const std::string& current, int first_id,
                                              std::vector<PairCommand>& commands) {
  struct Group {
    std::string source;
    std::vector<PairCommand> targets;
  };
  std::vector<Group> groups;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Ids follow the position in `pairs`, not the place in the menu: with first_id 100 the third
    // pair gets 102, whatever group it lands in.
    const PairCommand command{pairs[i], first_id + static_cast<int>(i)};
    const std::string source = EngineChooser::SourceLanguage(pairs[i]);
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return g.source == source; });
    // Inserting may move the groups in memory, so the iterator is taken again from insert before
    // it is used.
    if (group == groups.end()) group = groups.insert(groups.end(), Group{source, {}});
    group->targets.push_back(command);
    commands.push_back(command);
  }

  const std::string current_source = EngineChooser::SourceLanguage(current);
  const std::string reverse = EngineChooser::ReversePair(current);
  std::optional<int> current_id;
  std::optional<int> reverse_id;
  for (const Group& group : groups) {
    auto* sub = new QMenu(this);
    for (const PairCommand& command : group.targets) {
      if (command.pair == current) current_id = command.id;
      if (command.pair == reverse) reverse_id = command.id;
      QAction* item = sub->addAction(
          QString::fromStdU16String(DirectionTargetName(ToUtf16(command.pair), true)));
      item->setData(command.id);
      item->setCheckable(command.pair == current);
      item->setChecked(command.pair == current);
    }
    QAction* entry = addMenu(sub);
    entry->setText(PartName(group.source, DirectionPart::kSource));
    entry->setCheckable(group.source == current_source);
    entry->setChecked(group.source == current_source);
  }

  if (current_id && reverse_id) {
    // Taken before the top items go in: they and the separator are all inserted in front of this
    // same action, so they end up in call order above the groups.
    QAction* first = actions().value(0);
    auto* current_item = new QAction(DisplayName(current), this);
    current_item->setData(*current_id);
    current_item->setCheckable(true);
    current_item->setChecked(true);
    auto* reverse_item = new QAction(DisplayName(reverse), this);
    reverse_item->setData(*reverse_id);
    insertAction(first, current_item);
    insertAction(first, reverse_item);
    insertSeparator(first);
  }
}

}  // namespace pellam::framework
