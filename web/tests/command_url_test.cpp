#include "web/command_url.h"

#include <gtest/gtest.h>

namespace pellam::web {
namespace {

TEST(CommandUrlTest, FindsCommandsAfterAnOptionalFrameMarker) {
  struct Case {
    const char* host;
    Command command;
  } cases[] = {
      {"TranslatePage|example.com", Command::kTranslatePage},
      {"translatepage|example.com", Command::kTranslatePage},
      {"f|TranslatePageInterlinear|h", Command::kTranslateInterlinear},
      {"F|UnTranslated|h", Command::kUntranslated},
      {"TranslatePageHAndA|h", Command::kTranslateHeadingsAndAnchors},
      {"ShowOptionsDlg|TranslatePage|h", Command::kShowOptions},
      {"example.com", Command::kNone},
      {"prxy|logo.gif", Command::kNone},
      {"x|TranslatePage|h", Command::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(CommandOf(c.host), c.command);
  }
}

TEST(CommandUrlTest, ReadsTheDirectionSegment) {
  struct Case {
    const char* host;
    const char* segment;
    const char* direction;
    long cookie;
  } cases[] = {
      {"Japanese_to_English-2|TranslatePage|h", "Japanese_to_English-2|", "Japanese to English", 2},
      {"f|English_to_Japanese|TranslatePage|h", "English_to_Japanese|", "English to Japanese", 0},
      {"TranslatePage|h", "", "", 0},
      {"prxy|x|y", "", "", 0},
      {"hncmd|x|y", "", "", 0},
      {"example.com", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const DirectionSegment d = ParseDirection(c.host);
    EXPECT_EQ(d.segment, c.segment);
    EXPECT_EQ(d.direction, c.direction);
    EXPECT_EQ(d.style_cookie, c.cookie);
  }
}

}  // namespace
}  // namespace pellam::web
