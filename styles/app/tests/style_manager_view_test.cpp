// The main window's client area without engines: how the list and the
// summary share the width, and the tabs a composite pair gets (one per leg)
// against the single hidden tab of a direct pair.
#include "styles/app/style_manager_view.h"

#include <gtest/gtest.h>

#include "framework/texts/ui_language_names.h"
#include "platform/text/utf.h"
#include "styles/app/style_list.h"
#include "styles/app/style_model.h"

namespace pellam::styles {
namespace {

// Shows a pair in a bare StyleManagerView, built on null pointers and given an empty style map,
// and reads the positions of its child widgets back. ShowPair splits the pair into legs with the
// help of kDirectPairs, fills the tabs and leaves the first leg current; the resize and show that
// follow lay the widgets out. The direct pair is in that list and stays one leg, while the
// composite one is not and becomes two, joined at English.
constexpr char kDirect[] = "English to Japanese";
constexpr char kComposite[] = "French to Japanese";
const std::vector<std::string> kDirectPairs = {"French to English", "English to Japanese"};

QString Display(const std::string& direction) {
  const std::u16string name = framework::DirectionDisplayName(ToUtf16(direction));
  return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

TEST(StyleManagerViewTest, TheListTakesHalfTheWidthUpTo200Pixels) {
  // The list gets half the window, capped at 200: 300 gives 150, 401 gives 200 and 1000 stays at
  // 200. The composite rows show that the tabs do not alter the split.
  const struct {
    const char* pair;
    int window_width;
    int list_width;
  } cases[] = {{kDirect, 300, 150},
               {kDirect, 1000, 200},
               {kDirect, 401, 200},
               {kComposite, 300, 150},
               {kComposite, 1000, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pair) + " at " + std::to_string(c.window_width));
    StyleManagerView view(nullptr, nullptr, 0);
    const EnginePrefsMap no_styles;
    view.ShowPair(c.pair, no_styles, kDirectPairs);
    view.resize(c.window_width, 400);
    view.show();
    const StyleList* list = view.style_list();
    EXPECT_EQ(list->geometry(), QRect(0, 0, c.list_width, 400));
    EXPECT_EQ(list->columnWidth(0), list->viewport()->width()) << "the name column fills the list";
    const QRect summary = view.summary()->geometry();
    EXPECT_EQ(summary.left(), c.list_width);
    // QRect::right() is left plus width minus 1, so a summary reaching the edge of a 300-pixel
    // window ends at 299.
    EXPECT_EQ(summary.right(), c.window_width - 1) << "the summary takes the rest";
    EXPECT_EQ(summary.bottom(), 399);
  }
}

TEST(StyleManagerViewTest, ACompositePairGetsATabPerLegAboveTheSummary) {
  StyleManagerView view(nullptr, nullptr, 0);
  int selections = 0;
  // Set before the first ShowPair, so the count of 1 further down also shows that filling the tabs
  // the first time reported nothing.
  view.SetSelectionListener([&] { ++selections; });
  const EnginePrefsMap no_styles;
  view.ShowPair(kComposite, no_styles, kDirectPairs);
  view.resize(1000, 400);
  view.show();
  const std::vector<std::string> legs = {"French to English", "English to Japanese"};
  EXPECT_EQ(view.legs(), legs);
  EXPECT_EQ(view.current_leg(), legs[0]);
  QTabBar* tabs = view.tabs();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), Display(legs[0]));
  EXPECT_EQ(tabs->tabText(1), Display(legs[1]));
  EXPECT_TRUE(tabs->isVisible());
  EXPECT_EQ(tabs->geometry().left(), 200);
  EXPECT_EQ(view.summary()->geometry().top(), tabs->geometry().bottom() + 1)
      << "the summary sits below the tabs";

  tabs->setCurrentIndex(1);
  EXPECT_EQ(view.current_leg(), legs[1]);
  EXPECT_EQ(selections, 1) << "a leg switch is reported like a selection";

  // Back on a direct pair: one leg, the tabs hidden, the summary at the top.
  view.ShowPair(kDirect, no_styles, kDirectPairs);
  EXPECT_EQ(view.legs(), std::vector<std::string>{kDirect});
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_FALSE(tabs->isVisible());
  EXPECT_EQ(view.summary()->geometry().top(), 0);
  EXPECT_EQ(selections, 1) << "refilling the tabs reports nothing";
}

}  // namespace
}  // namespace pellam::styles
