/*
 * Checks how a server's command line is scanned for switches. Args turns each case into an argc
 * and argv pair for RegistrationSwitchOf or HasWholeSwitch, whose answer must rest on whole
 * arguments after the program's own path, with either - or / in front and case ignored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/transport/local_server.h"

namespace pellam {
namespace {

// Owns the strings that argv() points into, so an Args must outlive each use of the pointers, and
// a copy would still point into its source. No null entry follows the last pointer, so a callee
// has to go by argc().
struct Args {
  explicit Args(std::vector<std::string> list) : strings(std::move(list)) {
    for (auto& s : strings) pointers.push_back(s.data());
  }
  int argc() const { return static_cast<int>(pointers.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

TEST(RegistrationSwitchTest, OnlyAWholeArgumentIsASwitch) {
  struct Case {
    std::vector<std::string> args;
    RegistrationSwitch expected;
  } cases[] = {
      {{"/opt/pellam/demo"}, RegistrationSwitch::kNone},
      {{"demo", "-RegServer"}, RegistrationSwitch::kRegister},
      {{"demo", "-regserver"}, RegistrationSwitch::kRegister},
      {{"demo", "/UNREGSERVER"}, RegistrationSwitch::kUnregister},
      {{"demo", "-UnregServer", "-RegServer"}, RegistrationSwitch::kRegister},
      // A path holding the text of a switch names a file, nothing more.
      {{"demo", "/home/u/-RegServer/notes.txt"}, RegistrationSwitch::kNone},
      {{"demo", "/data/x-UnregServer"}, RegistrationSwitch::kNone},
      {{"/opt/my-tools/-RegServer/demo"}, RegistrationSwitch::kNone},
      {{"demo", "RegServer"}, RegistrationSwitch::kNone},
      {{"demo", "-RegServer "}, RegistrationSwitch::kNone},
      {{"demo", "-"}, RegistrationSwitch::kNone},
  };
  for (auto& c : cases) {
    Args args(c.args);
    EXPECT_EQ(RegistrationSwitchOf(args.argc(), args.argv()), c.expected) << c.args.back();
  }
}

TEST(RegistrationSwitchTest, WholeSwitchIgnoresCaseAndSkipsTheProgram) {
  Args args({"/x/-Embedding", "file.txt", "/AUTOMATION"});
  // argv[0] ends in -Embedding here, yet the program's own path must not count.
  EXPECT_FALSE(HasWholeSwitch(args.argc(), args.argv(), "Embedding"));
  EXPECT_TRUE(HasWholeSwitch(args.argc(), args.argv(), "Automation"));
  Args embedding({"demo", "-embedding"});
  EXPECT_TRUE(HasWholeSwitch(embedding.argc(), embedding.argv(), "Embedding"));
}

}  // namespace
}  // namespace pellam
