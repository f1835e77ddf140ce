/*
 * Builds the pair menu of a chooser and reports the user's choice through a callback. The
 * constructor compares the number of pairs with kGroupedFrom and fills the menu once, flat or
 * grouped. Flat items and the top items of the grouped menu go through AddPair, sub-menu targets
 * are connected directly, and both ways end in choose_. The chooser is read only during
 * construction; the handlers keep their own copies of the pair text.
 */
#include "framework/ui/engine_chooser_menu.h"

#include <utility>
#include <vector>

#include "framework/texts/ui_language_names.h"
#include "framework/ui/chooser_pictures.h"
#include "platform/text/utf.h"

namespace pellam::framework {

namespace {

QString Text(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

QString DisplayName(const std::string& pair) {
  return Text(DirectionDisplayName(ToUtf16(pair)));
}

QString PartName(const std::string& language, DirectionPart part) {
  return Text(DirectionPartName(ToUtf16(language), part, true));
}

}  // namespace

EngineChooserMenu::EngineChooserMenu(const EngineChooser& chooser, QWidget* button, Choose choose)
    : ChooserMenu(Kind::kPairs, button),
      choose_(std::move(choose)),
      grouped_(chooser.pairs().size() >= kGroupedFrom) {
  if (grouped_) {
    AddGroupedItems(chooser);
  } else {
    AddFlatItems(chooser);
  }
}

QAction* EngineChooserMenu::AddPair(const std::string& pair, const QString& text, bool checked,
                                    bool grayed) {
  QAction* action =
      AddItem(text, checked, grayed, LoadChooserPicture(EngineChooser::PairPictureName(pair)));
  QObject::connect(action, &QAction::triggered, this, [this, pair] { choose_(pair); });
  return action;
}

void EngineChooserMenu::AddFlatItems(const EngineChooser& chooser) {
  const std::vector<std::string>& pairs = chooser.pairs();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // IsEnabled goes by position, so `i` must stay the index into pairs().
    AddPair(pairs[i], DisplayName(pairs[i]), pairs[i] == chooser.current_pair(),
            !chooser.IsEnabled(i));
  }
}

void EngineChooserMenu::AddGroupedItems(const EngineChooser& chooser) {
  struct Group {
    std::string source;
    std::vector<std::string> pairs;
  };
  std::vector<Group> groups;
  for (const std::string& pair : chooser.pairs()) {
    const std::string source = EngineChooser::SourceLanguage(pair);
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return g.source == source; });
    // insert may reallocate, so its result replaces the old iterator. Sources E, J, E give two
    // groups: E with the first and third pair, J with the second.
    if (group == groups.end()) group = groups.insert(groups.end(), Group{source, {}});
    group->pairs.push_back(pair);
  }

  const std::string& current = chooser.current_pair();
  const std::string reverse = EngineChooser::ReversePair(current);
  bool current_offered = false;
  bool reverse_offered = false;
  for (const Group& group : groups) {
    for (const std::string& pair : group.pairs) {
      // With no current pair neither top item is offered, even if the list holds an empty text.
      current_offered = current_offered || (!current.empty() && pair == current);
      reverse_offered = reverse_offered || (!current.empty() && pair == reverse);
    }
  }
  // Each top item depends on its own flag, so the reverse can stand here alone when the current
  // pair is not in the list.
  if (current_offered) AddPair(current, DisplayName(current), true, false);
  if (reverse_offered) AddPair(reverse, DisplayName(reverse), false, false);
  if (current_offered || reverse_offered) addSeparator();

  const std::string current_source = EngineChooser::SourceLanguage(current);
  for (const Group& group : groups) {
    // A widget's style is not passed on to its children, so the sub-menu has to be a ChooserMenu
    // itself for its rows to look the same.
    auto* sub = new ChooserMenu(Kind::kPairs, this);
    const bool current_group = !current.empty() && group.source == current_source;
    for (const std::string& pair : group.pairs) {
      QAction* item = sub->addAction(Text(DirectionTargetName(ToUtf16(pair), true)));
      item->setCheckable(pair == current);
      item->setChecked(pair == current);
      QObject::connect(item, &QAction::triggered, this, [this, pair] { choose_(pair); });
    }
    QAction* entry = addMenu(sub);
    entry->setText(PartName(group.source, DirectionPart::kSource));
    entry->setCheckable(current_group);
    entry->setChecked(current_group);
  }
}

}  // namespace pellam::framework
