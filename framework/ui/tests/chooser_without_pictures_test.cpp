// The choosers in a program that embeds no chooser pictures: pair items have
// no flags, checked items get no check mark, the button shows the pair's
// short text.
#include <gtest/gtest.h>

#include <QAction>

#include "framework/ui/chooser_menu.h"
#include "framework/ui/chooser_pictures.h"
#include "framework/ui/engine_chooser_button.h"
#include "framework/ui/engine_chooser_menu.h"

namespace pellam::framework {
namespace {

TEST(ChooserWithoutPicturesTest, MenusAndButtonGetByWithoutPictures) {
  ASSERT_TRUE(LoadChooserPicture(kCheckMarkNormal).isNull());
  EngineChooserButton button(nullptr, [] {
    return std::vector<std::string>{"English to Japanese", "Japanese to English"};
  });
  button.Reset();
  EXPECT_EQ(button.ShortPairText(), "E->J");

  EngineChooserMenu menu(button, &button, [](const std::string&) {});
  ASSERT_EQ(menu.actions().size(), 2);
  for (QAction* item : menu.actions()) EXPECT_TRUE(ChooserMenu::FlagOf(item).isNull());
  EXPECT_TRUE(menu.FlagColumn().isEmpty());

  // A checked style item shows no check mark.
  ChooserMenu styles(ChooserMenu::Kind::kStyles, &button);
  QAction* checked = styles.AddItem("Work", true, false);
  const QImage shown = styles.grab().toImage();
  const QRect corner(styles.actionGeometry(checked).topLeft(), QSize(12, 12));
  for (int y = corner.top(); y <= corner.bottom(); ++y) {
    for (int x = corner.left(); x <= corner.right(); ++x) {
      EXPECT_NE(shown.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace pellam::framework
