/*
 * Runs tables of hosts and URLs through the command, direction and escaping functions and compares
 * each result with the expected one; SCOPED_TRACE puts the input into a failure's message.
 */
#include "web/command_url.h"

#include <gtest/gtest.h>

namespace pellam::web {
namespace {

// Names match in either letter case, and of the leading segments only f or F is skipped:
// "x|TranslatePage|h" gives no command. Where two commands follow each other, the first one
// counts.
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

// The segment keeps its closing bar but not the frame marker before it. Underscores turn into
// spaces in the direction, and the number after the dash is the cookie, 0 when there is none.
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

// The port's colon and the slashes stay, and a backslash becomes a slash. An existing %20 is not
// escaped a second time, a plain space stays, and bytes outside ASCII are escaped one by one.
TEST(CommandUrlTest, EscapesAPageUrlSoThatItStillNamesTheSameServer) {
  struct Case {
    const char* url;
    const char* escaped;
  } cases[] = {
      {"http://TranslatePage|my-host.example:8000/a_b/c.html",
       "http://TranslatePage%7Cmy-host.example:8000/a_b/c.html"},
      {"http://h/p.cgi?a=1&b=2#x", "http://h/p.cgi%3Fa%3D1%26b%3D2%23x"},
      {"HTTP://h/dir\\file 1%20.txt", "HTTP://h/dir/file 1%20.txt"},
      {"ftp://h/~u", "ftp://h/%7Eu"},
      {"h/\xC3\xA9", "h/%C3%A9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(EscapePageUrl(c.url), c.escaped);
  }
}

}  // namespace
}  // namespace pellam::web
