// The program's own switches: whole arguments after "-" or "/", any case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addins/addin_manager_program.h"

namespace pellam::addins {
namespace {

// A switch counts only when the text after one "-" or "/" is the whole name. In the last row
// "StartMenu" has no prefix, "--Silence" leaves "-Silence", "-ScreenShotX" has a letter too many
// and "/tmp/-Silence" leaves a path.
TEST(AddinSwitchesTest, WholeArgumentsInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    bool start_menu, screenshot, silence;
  } cases[] = {
      {{}, false, false, false},
      {{"-StartMenu"}, true, false, false},
      {{"/screenshot"}, false, true, false},
      {{"-SILENCE", "/StartMenu"}, true, false, true},
      {{"StartMenu", "--Silence", "-ScreenShotX", "/tmp/-Silence"}, false, false, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("P21AddinManager")};
    // The pointers borrow the strings in c.args, which outlive argv. No null pointer ends the
    // array, so the count is what bounds it.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    const AddinSwitches s = AddinSwitchesOf(static_cast<int>(argv.size()), argv.data());
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(s.start_menu, c.start_menu) << name;
    EXPECT_EQ(s.screenshot, c.screenshot) << name;
    EXPECT_EQ(s.silence, c.silence) << name;
  }
}

}  // namespace
}  // namespace pellam::addins
