// The chooser windows on the offscreen platform: the status bar with its
// flag and style buttons, the flat and grouped pair menus, the style menu,
// what they paint, and choosing from them. With PELLAM_SCREENSHOT_DIR set,
// every state is saved there as PNG files; on a real display also the part
// of the screen that shows the windows, as the user sees it
// ("<name>_screen.png").
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "framework/texts/ui_language_names.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/chooser_menu.h"
#include "framework/ui/chooser_pictures.h"
#include "framework/ui/engine_chooser_button.h"
#include "framework/ui/engine_chooser_menu.h"
#include "framework/ui/engine_chooser_status_bar.h"
#include "framework/ui/option_chooser_button_support_engine_options.h"
#include "framework/ui/option_chooser_button_support_templates.h"
#include "framework/ui/tests/chooser_test_owner.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

using testing::AllFlagPairs;
using testing::ChooserTestOwner;
using testing::PairsOf;
using testing::StylesOf;

// Drives the chooser status bar, its buttons and their menus, and checks texts, order, states and
// single pixels. Frame puts a TestBar into a window, TestBar gives the buttons fixed pair and
// style lists, and ChooserTestOwner answers their questions and records the choices. A test queues
// DriveNextPopup before it opens a menu; the callback runs while the menu is up, and the checks on
// the owner follow once the opening call has returned. The UI language and the registry tree
// outlive a single test, so the fixture resets both.
constexpr int kIndicators[] = {0, EngineChooserStatusBar::kPairIndicator,
                               EngineChooserStatusBar::kStyleIndicator};
// Four pairs still give the flat menu; a fifth one switches to the grouped menu with sub-menus.
// Tests choose the kind of menu by the length of the list.
const std::vector<std::string> kFour = {"English to Japanese", "Japanese to English",
                                        "ChineseS to Japanese", "Japanese to ChineseT"};
// Five pairs with four source languages. Japanese to English has its reverse in the list and
// Korean to Japanese has none, which the grouped menu tests rely on, as they do on the order.
const std::vector<std::string> kFive = {"English to Japanese", "Japanese to English",
                                        "Japanese to ChineseS", "ChineseS to Japanese",
                                        "Korean to Japanese"};

// Does nothing unless the variable is set, so the calls can stay in the tests; no check depends on
// the saved pictures.
void Shot(QWidget* widget, const std::string& name) {
  if (const char* dir = std::getenv("PELLAM_SCREENSHOT_DIR")) {
    std::filesystem::create_directories(dir);
    const std::string path = std::string(dir) + "/" + name;
    widget->grab().save(QString::fromStdString(path + ".png"));
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
      // The union of all visible top-level windows, so an open menu that hangs out of the main
      // window is in the picture too.
      QRect shown;
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) shown |= window->frameGeometry();
      }
      // Leaves a margin of 8 pixels on each side: windows covering x 100 to 299 are grabbed from x
      // 92 with a width of 216.
      QGuiApplication::primaryScreen()
          ->grabWindow(0, shown.x() - 8, shown.y() - 8, shown.width() + 16, shown.height() + 16)
          .save(QString::fromStdString(path + "_screen.png"));
    }
  }
}

// Runs `act` on the next pop-up menu once it is up, then closes it; a
// watchdog fails the test when none comes, so that no test hangs.
void DriveNextPopup(std::function<void(QMenu*)> act, int tries = 6000) {
  // Each attempt is a new single shot with one try less, so at most one timer is pending per call.
  // The lambda is const, hence `act` is copied into the next attempt, not moved.
  QTimer::singleShot(10, [act = std::move(act), tries] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      act(menu);
      // A click on an item has closed the menu already, while trigger() leaves it open and its
      // opener waiting.
      if (menu->isVisible()) menu->close();
    } else if (tries > 0) {
      DriveNextPopup(act, tries - 1);
    } else {
      ADD_FAILURE() << "no menu came up";
    }
  });
}

// Switches the UI language; returns the suffix of the screenshots' names.
std::string SetUiLanguage(int language) {
  GetUiLanguageSetting().SetIndex(language);
  // Whatever is not English counts as Japanese here; the tests pass just these two.
  return language == kUiEnglish ? "_english" : "_japanese";
}

// The expected text comes from the text tables, so tests using it check which pair a row stands
// for. The wording itself is spelled out in the test of the Chinese script pairs.
QString Display(const std::string& pair) {
  return QString::fromStdU16String(DirectionDisplayName(ToUtf16(pair)));
}

// The text of a row in the grouped menu: the source part names a sub-menu, the target part an item
// inside it.
QString Part(const std::string& language, DirectionPart part) {
  return QString::fromStdU16String(DirectionPartName(ToUtf16(language), part, true));
}

// The menu's actions without separators.
QList<QAction*> Items(QMenu* menu) {
  QList<QAction*> items;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) items.push_back(action);
  }
  return items;
}

// Compares the full text, including any & of a shortcut. Sub-menu entries are found as well, since
// they are actions of the menu; the result is null when no row matches.
QAction* FindItem(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// A status bar whose buttons take their pairs and styles from the test.
class TestBar : public EngineChooserStatusBar {
 public:
  TestBar(QWidget* parent, int pane_width, std::vector<std::string> pairs,
          std::vector<std::string> styles)
      : EngineChooserStatusBar(parent, pane_width),
        pairs_(std::move(pairs)),
        styles_(std::move(styles)) {}

 protected:
  // Runs when the bar has an owner, after the constructor has filled the lists. PairsOf takes a
  // copy, so the button does not depend on the bar's member, and the bar as parent deletes the
  // button.
  EngineChooserButton* CreatePairButton() override {
    return new EngineChooserButton(this, PairsOf(pairs_));
  }
  OptionChooserButtonSupportEngineOptions* CreateStyleButton() override {
    return new OptionChooserButtonSupportEngineOptions(this, StylesOf(styles_));
  }

 private:
  std::vector<std::string> pairs_;
  std::vector<std::string> styles_;
};

// A frame window with the chooser status bar.
struct Frame {
  // The owner may be null, and then the bar has panes but no buttons. A pane width of -1 keeps the
  // default widths.
  Frame(ChooserTestOwner* owner, std::vector<std::string> pairs,
        std::vector<std::string> styles = {""}, int pane_width = -1) {
    window.resize(360, 120);
    bar = new TestBar(&window, pane_width, std::move(pairs), std::move(styles));
    window.setStatusBar(bar);
    bar->Create(owner, kIndicators);
    window.show();
    // An ASSERT returns from its function with a value-less return that a constructor does not
    // allow, so a failure here is recorded and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QMainWindow window;
  // Owned by the window, so it is valid as long as the frame is.
  TestBar* bar;
};

class ChooserWindowsTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves a test early, so the cleanup stands here, where it still runs.
  // Otherwise the style names and the language of one test would show up in the next.
  void TearDown() override {
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp");
    GetUiLanguageSetting().SetIndex(kUiEnglish);
  }
};

TEST_F(ChooserWindowsTest, TheBarMakesItsButtonsOnceItHasAnOwner) {
  // Declared before the frame and so destroyed after it: the buttons keep a pointer to the owner.
  // The other tests keep this order too.
  ChooserTestOwner owner;
  Frame frame(nullptr, kFour);
  EXPECT_EQ(frame.bar->pair_button(), nullptr);
  EXPECT_EQ(frame.bar->style_button(), nullptr);
  // The pane positions come from kIndicators and are known before there is an owner.
  EXPECT_EQ(frame.bar->pair_pane(), 1);
  EXPECT_EQ(frame.bar->style_pane(), 2);

  frame.bar->SetOwner(&owner, false);
  ASSERT_NE(frame.bar->pair_button(), nullptr);
  ASSERT_NE(frame.bar->style_button(), nullptr);
  EXPECT_EQ(frame.bar->pair_button()->owner(), &owner);
  EXPECT_EQ(frame.bar->style_button()->owner(), &owner);
  EXPECT_EQ(frame.bar->pair_button()->size(), QSize(28, 16));
  EXPECT_EQ(frame.bar->style_button()->size(), QSize(64, 16));
  EXPECT_TRUE(frame.bar->pair_button()->isVisible());
  // Lets the pending layout events run; before that the panes may not have their final geometry
  // and the positions could not be compared.
  QTest::qWait(0);
  // Each button sits at the top-left corner of its pane.
  EXPECT_EQ(frame.bar->pair_button()->pos(), frame.bar->pane(1)->geometry().topLeft());
  EXPECT_EQ(frame.bar->style_button()->pos(), frame.bar->pane(2)->geometry().topLeft());
  Shot(&frame.window, "status_bar_english");

  // A bar without the chooser panes never makes buttons.
  QMainWindow plain;
  auto* bar = new EngineChooserStatusBar(&plain);
  const int ids[] = {0, 100};
  bar->Create(&owner, ids);
  EXPECT_EQ(bar->pair_button(), nullptr);
  EXPECT_EQ(bar->style_button(), nullptr);
}

TEST_F(ChooserWindowsTest, PaneWidthsAndPanesFittedToText) {
  // A width of -1 leaves 23 for the pair pane and 59 for the style pane, while 40 applies to both;
  // the border is added in each case.
  struct Case {
    int pane_width;
    int pair_width;
    int style_width;
  } cases[] = {{-1, 23, 59}, {40, 40, 40}};
  for (const Case& c : cases) {
    ChooserTestOwner owner;
    Frame frame(&owner, kFour, {""}, c.pane_width);
    EXPECT_EQ(frame.bar->pane(1)->width(), c.pair_width + EngineChooserStatusBar::kPaneBorder);
    EXPECT_EQ(frame.bar->pane(2)->width(), c.style_width + EngineChooserStatusBar::kPaneBorder);
  }
  ChooserTestOwner owner;
  Frame frame(&owner, kFour);
  // The pane gets the larger of the text's width and the given minimum. "abc" is narrower than
  // 300, so 300 counts; below, eighty letters W are wider than 10, so the text counts.
  frame.bar->FitPaneToText(0, "abc", 300);
  EXPECT_EQ(frame.bar->pane(0)->minimumWidth(), 300 + EngineChooserStatusBar::kPaneBorder);
  const QString long_text(80, QLatin1Char('W'));
  frame.bar->FitPaneToText(0, long_text, 10);
  EXPECT_EQ(frame.bar->pane(0)->minimumWidth(),
            QFontMetrics(frame.bar->font()).horizontalAdvance(long_text) +
                EngineChooserStatusBar::kPaneBorder);
}

TEST_F(ChooserWindowsTest, TooltipsAreThePromptTextsInTheUiLanguage) {
  struct Case {
    int language;
    const char* pair_tip;
    const char* style_tip;
  } cases[] = {
      {kUiEnglish, "Choose Translation Engine", "Choose Translation Option"},
      {kUiJapanese, "翻訳方向を選択します。", "翻訳スタイルを選択します。"},
  };
  for (const Case& c : cases) {
    GetUiLanguageSetting().SetIndex(c.language);
    ChooserTestOwner owner;
    Frame frame(&owner, kFour);
    for (auto [button, tip] :
         {std::pair<QWidget*, const char*>{frame.bar->pair_button(), c.pair_tip},
          {frame.bar->style_button(), c.style_tip}}) {
      // Sent directly, so the test need not wait for the pointer to rest on the button. The tip is
      // read after the event, which allows for a text that is set at that moment.
      QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(button, &help);
      EXPECT_EQ(button->toolTip(), QString::fromUtf8(tip));
    }
  }
  EXPECT_EQ(EngineChooserStatusBar::TooltipText(999), QString());  // no prompt text
}

// Pure white pixels in `area` of the menu: the menu's background is not
// white, so they are the embossed shadow of grayed text.
int WhitePixels(QMenu* menu, const QRect& area) {
  // Draws the menu afresh, so each count shows its state at the time of the call.
  const QImage shown = menu->grab().toImage();
  int white = 0;
  // The bottom and right of a QRect are its last pixels, not one past them, hence the <= in both
  // loops: 16 rows from 0 end at 15.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) white += shown.pixelColor(x, y) == Qt::white;
  }
  return white;
}

TEST_F(ChooserWindowsTest, TheFlatMenuListsFourPairsWithFlagsChecksAndGrayedItems) {
  for (const int language : {kUiEnglish, kUiJapanese}) {
    GetUiLanguageSetting().SetIndex(language);
    const std::string suffix = language == kUiEnglish ? "english" : "japanese";
    ChooserTestOwner owner;
    owner.pair = "Japanese to English";
    // Pairs without an entry in this table are answered with kOffered, so this one row is grayed
    // and the other three are not.
    owner.states["ChineseS to Japanese"] = EngineChooser::kGrayed;
    Frame frame(&owner, kFour);
    EngineChooserButton* button = frame.bar->pair_button();
    EXPECT_EQ(button->current_pair(), "Japanese to English");

    // The checks in the callback count for nothing if it does not run; this flag proves that it
    // did.
    bool seen = false;
    DriveNextPopup([&](QMenu* menu) {
      seen = true;
      auto* chooser_menu = dynamic_cast<ChooserMenu*>(menu);
      ASSERT_NE(chooser_menu, nullptr);
      const QList<QAction*> items = Items(menu);
      ASSERT_EQ(items.size(), 4);
      for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kFour[i]);
        EXPECT_EQ(items[i]->text(), Display(kFour[i]));
        EXPECT_FALSE(ChooserMenu::FlagOf(items[i]).isNull());
        EXPECT_EQ(items[i]->isChecked(), kFour[i] == "Japanese to English");
        EXPECT_EQ(items[i]->isEnabled(), kFour[i] != "ChineseS to Japanese");
      }

      // An item that is not highlighted shows its flag two pixels in; the
      // highlighted one shows the whole flag, from its corner.
      const QPixmap english_flag = LoadChooserPicture("LanguagePickerBM_EnglishJapanese");
      const QColor corner = english_flag.toImage().pixelColor(0, 0);
      const QRect first = menu->actionGeometry(items[0]);
      // A row starts with the check column, and the flag's picture begins right after it.
      const QPoint flag_corner = first.topLeft() + QPoint(ChooserMenu::kCheckWidth, 0);
      EXPECT_NE(menu->grab().toImage().pixelColor(flag_corner), corner);
      EXPECT_EQ(menu->grab().toImage().pixelColor(flag_corner + QPoint(2, 2)),
                english_flag.toImage().pixelColor(2, 2));
      // Highlights the row without moving the pointer.
      menu->setActiveAction(items[0]);
      EXPECT_EQ(menu->grab().toImage().pixelColor(flag_corner), corner);

      // The current item carries the check mark at its corner.
      const QRect checked = menu->actionGeometry(items[1]);
      const QImage tick = LoadChooserPicture(kCheckMarkNormal).toImage();
      const QImage shown = menu->grab().toImage();
      EXPECT_EQ(shown.pixelColor(checked.topLeft() + QPoint(2, 6)), tick.pixelColor(2, 6));
      // Shows that the sampled point lies on the mark: on a blank point the comparison above would
      // also hold for a menu without any check mark.
      EXPECT_EQ(tick.pixelColor(2, 6), QColor(Qt::black));
      EXPECT_NE(shown.pixelColor(first.topLeft() + QPoint(2, 6)), QColor(Qt::black));
      // Only the grayed item's text is embossed in white (flags left out).
      const auto text_area = [&](QAction* item) {
        // Cuts off the check column and the 28 pixels of the flag, since white inside a flag would
        // be counted as embossing.
        return menu->actionGeometry(item).adjusted(ChooserMenu::kCheckWidth + 28, 0, 0, 0);
      };
      // Row 2 is ChineseS to Japanese, the grayed one; row 3 is offered and must have no white at
      // all.
      EXPECT_GT(WhitePixels(menu, text_area(items[2])), 0);
      EXPECT_EQ(WhitePixels(menu, text_area(items[3])), 0);
      Shot(menu, "pair_menu_flat_" + suffix);

      // A real click on the last item chooses it.
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(items[3]).center());
    });
    // The click opens the menu and returns after it has closed, so the choice is complete in the
    // lines below.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_EQ(owner.pair_calls, std::vector<std::string>{"Japanese to ChineseT"});
    EXPECT_EQ(button->current_pair(), "Japanese to ChineseT");
    // Drawn after the choice: the button must show the flag of the new pair, not the one it
    // started with.
    const QImage drawn = button->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(3, 3),
              LoadChooserPicture("LanguagePickerBM_JapaneseChineseT").toImage().pixelColor(3, 3));
  }
}

TEST_F(ChooserWindowsTest, TheGroupedMenuPutsTheCurrentPairAndItsReverseFirst) {
  struct Case {
    const char* name;
    std::vector<std::string> pairs;
    std::string current;
    bool all_grayed;
    std::vector<std::string> top;  // pairs above the separator
  } cases[] = {
      {"with_reverse",
       kFive,
       "Japanese to English",
       false,
       {"Japanese to English", "English to Japanese"}},
      {"without_reverse", kFive, "Korean to Japanese", false, {"Korean to Japanese"}},
      {"no_current", kFive, "", true, {}},
  };
  for (const int language : {kUiEnglish, kUiJapanese}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string suffix = SetUiLanguage(language);
      ChooserTestOwner owner;
      owner.pair = c.current;
      for (const std::string& pair : c.pairs) {
        // Grays the whole list for the case without a current pair, which the choice at the end of
        // the callback has to cope with.
        if (c.all_grayed) owner.states[pair] = EngineChooser::kGrayed;
      }
      Frame frame(&owner, c.pairs);
      const std::string chosen = "Japanese to ChineseS";
      DriveNextPopup([&](QMenu* menu) {
        const QList<QAction*> actions = menu->actions();
        // Index of the next row to check; it moves through the pairs on top, the separator and the
        // sub-menus in turn.
        std::size_t at = 0;
        for (const std::string& pair : c.top) {
          ASSERT_LT(at, static_cast<std::size_t>(actions.size()));
          EXPECT_EQ(actions[at]->text(), Display(pair));
          EXPECT_EQ(actions[at]->isChecked(), pair == c.current);
          EXPECT_FALSE(ChooserMenu::FlagOf(actions[at]).isNull());
          ++at;
        }
        if (!c.top.empty()) {
          EXPECT_TRUE(actions[at++]->isSeparator());
        }
        // Then one sub-menu per source language, in order of first appearance.
        const std::vector<std::string> sources = {"English", "Japanese", "ChineseS", "Korean"};
        // With the reverse there are two pairs, a separator and four sub-menus, 7 rows; without it
        // 6. With no current pair the separator is gone too and 4 remain.
        ASSERT_EQ(static_cast<std::size_t>(actions.size()), at + sources.size());
        for (const std::string& source : sources) {
          QAction* entry = actions[at++];
          ASSERT_NE(entry->menu(), nullptr) << source;
          EXPECT_EQ(entry->text(), Part(source, DirectionPart::kSource));
          // The entry that leads to the current pair is checked as well: for Japanese to English
          // that is the Japanese one.
          EXPECT_EQ(entry->isChecked(), EngineChooser::SourceLanguage(c.current) == source);
        }
        QMenu* japanese = FindItem(menu, Part("Japanese", DirectionPart::kSource))->menu();
        // English and ChineseS, in the order in which kFive names them as targets of Japanese.
        ASSERT_EQ(japanese->actions().size(), 2);
        EXPECT_EQ(japanese->actions()[0]->text(), Part("English", DirectionPart::kTarget));
        EXPECT_EQ(japanese->actions()[0]->isChecked(), c.current == "Japanese to English");
        Shot(menu, std::string("pair_menu_grouped_") + c.name + suffix);
        Shot(FindItem(menu, Part("Japanese", DirectionPart::kSource))->menu(),
             std::string("pair_submenu_japanese_") + c.name + suffix);
        // trigger() has no effect on a disabled action, so the choice checked below also proves
        // that a grayed target in a sub-menu can still be chosen.
        japanese->actions()[1]->trigger();  // Japanese to ChineseS, grayed or not
      });
      frame.bar->pair_button()->ShowPairMenu();
      EXPECT_EQ(owner.pair, chosen);
    }
  }
}

// The Chinese script pairs are offered only through Japanese: their rows
// say so in the flat menu, at the top of the grouped one and in its
// sub-menus, in both UI languages.
TEST_F(ChooserWindowsTest, TheChineseScriptPairsSayTheyGoThroughJapanese) {
  const std::vector<std::string> four = {"ChineseS to ChineseT", "ChineseT to ChineseS",
                                         "ChineseS to Japanese", "Japanese to ChineseT"};
  std::vector<std::string> five = four;
  // The fifth pair turns the same list into a grouped menu.
  five.push_back("ChineseT to Japanese");
  struct Case {
    int language;
    std::vector<const char*> flat;        // the rows of the four pairs
    std::vector<const char*> simplified;  // the sub-menu of Simplified Chinese
  } cases[] = {
      {kUiEnglish,
       {"from Chinese (Simplified) to Chinese (Traditional) through Japanese",
        "from Chinese (Traditional) to Chinese (Simplified) through Japanese",
        "from Chinese (Simplified) to Japanese", "from Japanese to Chinese (Traditional)"},
       {" to Chinese (Traditional) through Japanese&", " to Japanese&"}},
      {kUiJapanese,
       {"中国語（簡体字）から中国語（繁体字）へ（日本語経由）",
        "中国語（繁体字）から中国語（簡体字）へ（日本語経由）", "中国語（簡体字）から日本語へ",
        "日本語から中国語（繁体字）へ"},
       {"中国語（繁体字）へ（日本語経由）(&C)", "日本語へ(&J)"}},
  };
  for (const Case& c : cases) {
    const std::string suffix = SetUiLanguage(c.language);
    SCOPED_TRACE(suffix);
    ChooserTestOwner owner;
    owner.pair = "ChineseS to ChineseT";
    {
      // The enclosing block ends this window before the second frame is made, so that the next
      // active pop-up belongs to that one.
      Frame frame(&owner, four);
      bool seen = false;
      DriveNextPopup([&](QMenu* menu) {
        seen = true;
        const QList<QAction*> items = Items(menu);
        ASSERT_EQ(items.size(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(items[i]->text(), QString::fromUtf8(c.flat[i]));
        Shot(menu, "pair_menu_flat_through_japanese" + suffix);
      });
      frame.bar->pair_button()->ShowPairMenu();
      EXPECT_TRUE(seen);
    }
    Frame frame(&owner, five);
    bool seen = false;
    DriveNextPopup([&](QMenu* menu) {
      seen = true;
      const QList<QAction*> actions = menu->actions();
      ASSERT_GE(actions.size(), 3);
      // The current pair comes first and its reverse second; these are also the first two rows of
      // the flat list, so the same texts are expected.
      EXPECT_EQ(actions[0]->text(), QString::fromUtf8(c.flat[0]));
      EXPECT_EQ(actions[1]->text(), QString::fromUtf8(c.flat[1]));
      QAction* entry = FindItem(menu, Part("ChineseS", DirectionPart::kSource));
      ASSERT_TRUE(entry && entry->menu());
      // ChineseS has two targets in the list, ChineseT and then Japanese. These rows leave out the
      // source but keep the words about the way through Japanese.
      const QList<QAction*> targets = entry->menu()->actions();
      ASSERT_EQ(targets.size(), 2);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(targets[i]->text(), QString::fromUtf8(c.simplified[i]));
      }
      Shot(menu, "pair_menu_grouped_through_japanese" + suffix);
      Shot(entry->menu(), "pair_submenu_simplified_through_japanese" + suffix);
    });
    frame.bar->pair_button()->ShowPairMenu();
    EXPECT_TRUE(seen);
  }
}

TEST_F(ChooserWindowsTest, EveryPairOfALongListIsChosenRightToItsLastItem) {
  ChooserTestOwner owner;
  const std::vector<std::string> pairs = AllFlagPairs();
  // Guards the index 101 used below, which needs at least 102 pairs.
  ASSERT_GT(pairs.size(), 101u);
  Frame frame(&owner, pairs);
  // The last ten of the 108 pairs, from index 98 on, start from Spanish. Index 101 is Spanish to
  // French and the last one, 107, is Spanish to Russian.
  for (const std::string& wanted : {pairs[101], pairs.back()}) {
    DriveNextPopup([&](QMenu* menu) {
      // Searches by text, not by position: in the second round there is a current pair, and the
      // rows added at the top shift the sub-menus down.
      QAction* group =
          FindItem(menu, Part(EngineChooser::SourceLanguage(wanted), DirectionPart::kSource));
      ASSERT_NE(group, nullptr);
      QAction* item = FindItem(group->menu(),
                               Part(EngineChooser::TargetLanguage(wanted), DirectionPart::kTarget));
      ASSERT_NE(item, nullptr);
      item->trigger();
    });
    frame.bar->pair_button()->ShowPairMenu();
    EXPECT_EQ(owner.pair, wanted);
    EXPECT_EQ(frame.bar->pair_button()->current_pair(), wanted);
  }
}

// Dark pixels: text drawn on the light bar or menu.
bool Ink(const QImage& image, int x, int y) {
  // Lightness runs from 0 to 255, so this is the darker half.
  return image.pixelColor(x, y).lightness() < 128;
}

TEST_F(ChooserWindowsTest, TheShortTextOfAPairWithoutAFlagFitsAndTellsTheDirectionsApart) {
  const std::vector<std::string> pairs = {"ChineseS to ChineseT", "ChineseT to ChineseS"};
  for (const int language : {kUiEnglish, kUiJapanese}) {
    const std::string suffix = SetUiLanguage(language);
    std::vector<QImage> drawn;
    for (const std::string& pair : pairs) {
      SCOPED_TRACE(pair);
      ChooserTestOwner owner;
      owner.pair = pair;
      Frame frame(&owner, pairs);
      EngineChooserButton* button = frame.bar->pair_button();
      // With a picture for the pair the button would show a flag, and the dark pixels counted
      // below would say nothing about its text.
      ASSERT_TRUE(LoadChooserPicture(EngineChooser::PairPictureName(pair)).isNull());
      const QImage image = button->grab().toImage();
      int ink = 0;
      int ink_on_edges = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          ink += Ink(image, x, y);
          // The outermost ring of pixels. Text that is too wide or too high for the button would
          // reach it.
          const bool edge = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
          ink_on_edges += edge && Ink(image, x, y);
        }
      }
      EXPECT_GT(ink, 0);
      EXPECT_EQ(ink_on_edges, 0);  // nothing cut off
      drawn.push_back(image);
      Shot(&frame.window, "pair_button_" + button->ShortPairText().substr(0, 2) + suffix);
    }
    // The images are in the order of `pairs`; equal ones would mean that the user cannot tell the
    // two directions apart.
    EXPECT_NE(drawn[0], drawn[1]);
  }
}

QRgb Rgb(const QImage& image, int x, int y) {
  // Drops the alpha byte, so that pixels of the menu and of the check mark picture compare by
  // colour alone.
  return image.pixel(x, y) & RGB_MASK;
}

// Every row of `menu` drawn one way: on one colour, that of the panel too
// where it shows between the rows and the frame, with a check column that
// is blank but for the chooser's check mark at the corner of a checked row.
void ExpectOneLook(QMenu* menu) {
  const QImage shown = menu->grab().toImage();
  const QImage tick = LoadChooserPicture(kCheckMarkNormal).toImage();
  ASSERT_FALSE(tick.isNull());
  const QList<QAction*> items = Items(menu);
  ASSERT_FALSE(items.empty());
  const QRect first = menu->actionGeometry(items[0]);
  // The reference colour, taken from the last column of the check area in the bottom line of the
  // first row. A highlighted first row would give the wrong reference, so the pointer must be away
  // from the menu.
  const QRgb background = Rgb(shown, first.left() + ChooserMenu::kCheckWidth - 1, first.bottom());
  const int frame = menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu);
  // Starts as the area inside the menu's frame; taking off each row leaves the strips of bare
  // panel between them.
  QRegion panel(menu->rect().adjusted(frame, frame, -frame, -frame));
  // Goes through all actions, separators included, as a separator has its own look and must not
  // count as panel.
  for (QAction* action : menu->actions()) panel -= menu->actionGeometry(action);
  std::set<QRgb> panel_colours;
  for (const QRect& part : panel) {
    for (int y = part.top(); y <= part.bottom(); ++y) {
      for (int x = part.left(); x <= part.right(); ++x) panel_colours.insert(Rgb(shown, x, y));
    }
  }
  // Where the rows fill the whole area no panel shows and the set is empty, which is fine.
  // Otherwise it must hold one colour, the reference.
  if (!panel_colours.empty()) EXPECT_EQ(panel_colours, std::set<QRgb>{background});
  for (QAction* action : items) {
    SCOPED_TRACE(action->text().toStdString());
    const QRect row = menu->actionGeometry(action);
    int stray = 0;
    for (int y = 0; y < row.height(); ++y) {
      for (int x = 0; x < ChooserMenu::kCheckWidth; ++x) {
        // The mark is expected where the row is checked and the picture has a pixel that is not
        // white. White parts of the picture count as background, and the test for its rectangle
        // keeps the reading inside the image.
        const bool mark = action->isChecked() && tick.rect().contains(x, y) &&
                          tick.pixelColor(x, y) != QColor(Qt::white);
        stray += Rgb(shown, row.left() + x, row.top() + y) != (mark ? Rgb(tick, x, y) : background);
      }
    }
    EXPECT_EQ(stray, 0);
    // The far corner of the row, beyond its text: a row painted just in part, or in another
    // colour, shows here.
    EXPECT_EQ(Rgb(shown, row.right(), row.bottom()), background);
  }
}

TEST_F(ChooserWindowsTest, EveryRowOfAChooserMenuIsDrawnOneWay) {
  struct Case {
    const char* name;
    std::vector<std::string> pairs;
    std::string current;
    bool styles;  // the style menu, else the pair menu
  } cases[] = {
      // A pair without a flag among pairs with flags, checked.
      {"pair_menu_flat",
       {"ChineseS to ChineseT", "English to Japanese", "Japanese to English"},
       "ChineseS to ChineseT",
       false},
      // Items with flags, then sub-menu entries; checked items in both.
      {"pair_menu_grouped", kFive, "Japanese to English", false},
      // The styles, then the style-manager entry.
      {"style_menu", kFour, "Japanese to English", true},
  };
  QCursor::setPos(0, 0);  // no row is highlighted under the pointer
  for (const int language : {kUiEnglish, kUiJapanese}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string suffix = SetUiLanguage(language);
      ChooserTestOwner owner;
      owner.pair = c.current;
      // Makes the second style the current one, so that the style menu has a checked row to look
      // at.
      owner.styles[c.current] = "!!!!!!!!";
      Frame frame(&owner, c.pairs, {"", "!!!!!!!!"});
      // Counts the menus that were looked at, so that a sub-menu left out by the loop below is
      // noticed.
      int menus = 0;
      DriveNextPopup([&](QMenu* menu) {
        ExpectOneLook(menu);
        ++menus;
        Shot(menu, std::string("one_look_") + c.name + suffix);
        for (QAction* entry : menu->actions()) {
          // With Japanese to English as the current pair just the Japanese entry passes; pairs at
          // the top have no sub-menu, and the other sub-menus are not checked.
          if (!entry->menu() || !entry->isChecked()) continue;
          // The sub-menu of the current pair's source language, opened.
          QMenu* sub = entry->menu();
          menu->setActiveAction(entry);
          // popup() returns at once, unlike the call that opened the outer menu, so the test waits
          // for the window itself.
          sub->popup(menu->mapToGlobal(menu->actionGeometry(entry).topRight()));
          ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
          ExpectOneLook(sub);
          ++menus;
          Shot(sub, std::string("one_look_") + c.name + "_sub" + suffix);
          // Closed before the callback ends, which leaves the outer menu for DriveNextPopup to
          // close.
          sub->close();
        }
      });
      if (c.styles) {
        frame.bar->style_button()->ShowStyleMenu();
      } else {
        frame.bar->pair_button()->ShowPairMenu();
      }
      // The grouped case has its main menu and one open sub-menu; the other two have a single
      // menu. The std::string makes this a comparison of text, not of pointers.
      EXPECT_EQ(menus, c.name == std::string("pair_menu_grouped") ? 2 : 1);
    }
  }
}

TEST_F(ChooserWindowsTest, TheStyleButtonAndItsMenu) {
  struct Case {
    int language;
    const char* manager;
  } cases[] = {{kUiEnglish, "&Load Translation Style Manager"},
               {kUiJapanese, "翻訳スタイルの編集(&S)..."}};
  for (const Case& c : cases) {
    GetUiLanguageSetting().SetIndex(c.language);
    const std::string suffix = c.language == kUiEnglish ? "english" : "japanese";
    // The texts shown for the styles are read from the Name key of the pair's engine, so they must
    // be there before the frame is made.
    RegKey names = *RegKey::Create(
        HKEY_CURRENT_USER,
        u"Software\\Halvorn_Corp\\PellamV21\\CommonPreferences\\Translation Engine\\"
        u"Pellam2020 J to E Translation Engine 17.0\\Name");
    ASSERT_EQ(names.WriteString(u"Long", u"とても長い翻訳スタイルの名前です"), ERROR_SUCCESS);
    ASSERT_EQ(names.WriteString(u"Amp", u"R&D"), ERROR_SUCCESS);
    ChooserTestOwner owner;
    owner.pair = "Japanese to English";
    owner.styles[owner.pair] = "!!!!!!!!";
    Frame frame(&owner, kFour, {"", "!!!!!!!!", "Long", "Amp"});
    OptionChooserButtonSupportEngineOptions* button = frame.bar->style_button();
    EXPECT_EQ(button->current_style(), "!!!!!!!!");

    // The in-document style is drawn in blue: its text has blue pixels and
    // no dark gray ones (smoothed edges blend blue with white).
    int blue = 0;
    int gray = 0;
    const QImage drawn = button->grab().toImage();
    // Leaves out the button's edges, whose gray lines would be counted as gray text.
    const QRect inner = button->rect().adjusted(2, 2, -3, -3);
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
      for (int x = inner.left(); x <= inner.right(); ++x) {
        const QColor pixel = drawn.pixelColor(x, y);
        if (pixel.blue() > 200 && pixel.red() < 100 && pixel.green() < 100) ++blue;
        // Dark with equal red and blue means black or gray. Pure blue, 0, 0, 255, is counted above
        // and not here, because its red and blue differ.
        if (pixel.red() < 100 && pixel.red() == pixel.blue()) ++gray;
      }
    }
    EXPECT_GT(blue, 0);
    EXPECT_EQ(gray, 0);
    Shot(&frame.window, "status_bar_in_document_" + suffix);

    DriveNextPopup([&](QMenu* menu) {
      const QList<QAction*> actions = menu->actions();
      // Four styles, a separator and the entry of the style manager.
      ASSERT_EQ(actions.size(), 6);
      // The default style has the same name in both UI languages, while the name of the
      // in-document style follows the language.
      EXPECT_EQ(actions[0]->text(), QString::fromUtf8("一般"));
      EXPECT_EQ(actions[1]->text(),
                c.language == kUiEnglish ? QString("in Document") : QString::fromUtf8("文書固有"));
      EXPECT_TRUE(actions[1]->isChecked());
      EXPECT_EQ(actions[3]->text(), QString("R&&D"));  // shown literally
      EXPECT_TRUE(actions[4]->isSeparator());
      EXPECT_EQ(actions[5]->text(), QString::fromUtf8(c.manager));
      // Even a short name gets an item as wide as the button, less the checks.
      EXPECT_GE(menu->actionGeometry(actions[0]).width(),
                button->width() - ChooserMenu::kCheckWidth);
      Shot(menu, "style_menu_" + suffix);
      // Row 2 is the style "Long", as the menu keeps the order of the list.
      actions[2]->trigger();
    });
    button->ShowStyleMenu();
    ASSERT_EQ(owner.style_calls.size(), 1u);
    // The owner is given the style's own name; the text from the registry is for display and shows
    // up on the button below.
    EXPECT_EQ(owner.style_calls[0].second, "Long");
    EXPECT_EQ(button->current_display_name(), "とても長い翻訳スタイルの名前です");
    Shot(&frame.window, "status_bar_long_style_" + suffix);
    // TearDown runs after both languages, so the names are removed here for the second round to
    // start without them.
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp");
  }
}

TEST_F(ChooserWindowsTest, TemplatesFollowTheStylesAndAreHandedToTheOwnerAsUrls) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path folder = dir.path().toStdString();
  // The capital extension must match *.xml as well, and notes.txt must be left out.
  for (const char* name : {"Letters.XML", "business.xml", "notes.txt"}) {
    std::ofstream(folder / name) << "x";
  }
  // A folder whose name fits the pattern; it must not be taken for a template.
  std::filesystem::create_directory(folder / "folder.xml");
  ChooserTestOwner owner;
  owner.pair = "Japanese to English";
  OptionChooserButtonSupportTemplates button(nullptr, StylesOf({"", "Work"}));
  button.resize(64, 16);
  button.SetOwner(&owner, false);

  // No folder, or a folder without matching files: no templates.
  button.LoadTemplates({}, u"*.xml");
  EXPECT_TRUE(button.template_urls().empty());
  button.LoadTemplates(folder, u"*.doc");
  EXPECT_TRUE(button.template_urls().empty());
  DriveNextPopup([&](QMenu* menu) {
    EXPECT_EQ(menu->actions().size(), 2);  // the styles alone, no separator
  });
  button.ShowStyleMenu();

  button.LoadTemplates(folder, u"*.xml");
  const std::string business = "file://" + (folder / "business.xml").string();
  // Letters comes before business because capital letters have the lower character codes; an order
  // that ignores case would turn the two around.
  EXPECT_EQ(button.template_urls(),
            (std::vector<std::string>{"file://" + (folder / "Letters.XML").string(), business}));
  EXPECT_EQ(button.template_titles(), (std::vector<std::string>{"Letters", "business"}));

  DriveNextPopup([&](QMenu* menu) {
    const QList<QAction*> actions = menu->actions();
    // Two styles, a separator and two templates, so the first template is row 3.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QString("Letters"));
    EXPECT_EQ(actions[4]->text(), QString("business"));
    actions[4]->trigger();
  });
  button.ShowStyleMenu();
  ASSERT_EQ(owner.style_calls.size(), 1u);
  // The owner is given the file's URL as the style, while the button shows the title without the
  // extension.
  EXPECT_EQ(owner.style_calls[0],
            (std::pair<std::string, std::string>{"Japanese to English", business}));
  EXPECT_EQ(button.current_style(), "business");
  Shot(&button, "style_button_template");

  // A template no longer listed is not chosen.
  button.LoadTemplates(folder, u"L*");
  // The pattern L* has just replaced the list with Letters alone, so the old URL is ignored and
  // the owner hears nothing more.
  button.SelectTemplate(business);
  EXPECT_EQ(owner.style_calls.size(), 1u);
}

TEST_F(ChooserWindowsTest, LongStyleNamesAreShortenedByWholeCharacters) {
  const QFontMetrics metrics(QApplication::font());
  // Begins with two characters that take two UTF-16 units each, so a cut after one unit would
  // leave half a character.
  const QString japanese = QString::fromUtf8("𠀋𠀋翻訳スタイルの名前");
  // The widths give room for the full text, for part of it with the dots, for one double-unit
  // character with the dots, and for nothing.
  struct Case {
    QString text;
    int width;
  } cases[] = {
      {"Work", 1000},
      {"A rather long style name", metrics.horizontalAdvance("A rather...")},
      {japanese, metrics.horizontalAdvance(QString::fromUtf8("𠀋...")) + 1},
      {japanese, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QString fitted = OptionChooserButton::FitText(c.text, metrics, c.width);
    if (metrics.horizontalAdvance(c.text) <= c.width) {
      EXPECT_EQ(fitted, c.text);
      continue;
    }
    ASSERT_TRUE(fitted.endsWith("..."));
    // Takes off the three dots to get the part of the name that was kept, which must be a
    // beginning of the original.
    const QString kept = fitted.chopped(3);
    EXPECT_TRUE(c.text.startsWith(kept));
    // A high surrogate at the end would be the first half of a character whose second half was cut
    // off.
    EXPECT_TRUE(kept.isEmpty() || !kept.back().isHighSurrogate());
    // With a width of 1 the result is the dots alone, which are wider than that, so the limit
    // holds just where some of the name was kept.
    if (!kept.isEmpty()) {
      EXPECT_LE(metrics.horizontalAdvance(fitted), c.width);
    }
  }
}

}  // namespace
}  // namespace pellam::framework
