/*
 * Runs real children through Process to check arguments, exit codes, timeouts, killing and failure
 * to start, then checks how arguments are quoted and joined into one command line.
 */
#include "platform/sys/process.h"

#include <gtest/gtest.h>

#include <system_error>

#include "platform/sys/time.h"

namespace pellam {
namespace {

TEST(ProcessTest, PassesArgumentsAndReturnsTheExitCode) {
  // With sh -c, the argument after the script becomes $0. The extra "sh" fills that place, so "two
  // words" arrives as $1 and the two empty strings make $# equal 2.
  struct Case {
    std::vector<std::string> args;
    DWORD code;
  } cases[] = {
      {{"-c", "exit 0"}, 0},
      {{"-c", "exit 3"}, 3},
      {{"-c", "exit 300"}, 300 & 0xFF},  // the exit status keeps 8 bits
      {{"-c", "test \"$1\" = 'two words'", "sh", "two words"}, 0},
      {{"-c", "test \"$#\" = 2", "sh", "", ""}, 0},  // empty arguments stay arguments
      {{"-c", "kill -TERM $$"}, 128 + 15},
  };
  for (const auto& c : cases) {
    Process process = Process::Start("/bin/sh", c.args);
    EXPECT_EQ(process.Wait(10000), c.code) << c.args[1];
    // The child was reaped by the first wait, so this answer has to come from the kept exit code.
    EXPECT_EQ(process.Wait(0), c.code) << "asked again";
  }
}

TEST(ProcessTest, WaitTimesOutThenKillEndsTheChild) {
  Process process = Process::Start("/bin/sleep", {"30"});
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(process.Wait(100), std::nullopt);
  // The wait must not end early; the upper bound is left open, as a busy machine may take longer.
  EXPECT_GE(GetTickCount64() - start, 100u);
  process.Kill();
  EXPECT_EQ(process.Wait(10000), DWORD(128 + 9));
}

TEST(ProcessTest, MissingProgramThrows) {
  EXPECT_THROW(Process::Start("/nonexistent/program", {}), std::system_error);
}

TEST(CommandLineTest, QuotesArgumentsAsWindowsProgramsParseThem) {
  // For the path with a space, the single trailing backslash is doubled so that it does not escape
  // the closing quote. The path without one needs no quotes, and its backslash stays single.
  struct Case {
    std::u16string arg;
    std::u16string quoted;
  } cases[] = {
      {u"plain", u"plain"},
      {u"", u"\"\""},
      {u"two words", u"\"two words\""},
      {u"tab\there", u"\"tab\there\""},
      {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
      {u"C:\\dir\\", u"C:\\dir\\"},                      // no quoting needed, kept
      {u"C:\\my dir\\", u"\"C:\\my dir\\\\\""},          // before the closing quote
      {u"a\\\"b", u"\"a\\\\\\\"b\""},                    // backslash before a quote
      {u"日本語 パス", u"\"日本語 パス\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteArgument(c.arg), c.quoted);
}

TEST(CommandLineTest, StartsWithThisProgram) {
  std::u16string line = CommandLine();
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line.find(u"sys_tests"), std::u16string::npos);
  // The kept line must equal a freshly built one.
  EXPECT_EQ(std::u16string(GetCommandLine()), line);
}

}  // namespace
}  // namespace pellam
