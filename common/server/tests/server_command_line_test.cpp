/*
 * Checks the command-line parser against a table of lines and expected modes, covering letter
 * case, both switch characters, trailing text and dashes inside a path.
 */
#include "common/server/server_command_line.h"

#include <gtest/gtest.h>

namespace pellam::engine {
namespace {

TEST(ServerCommandLineTest, SwitchCountsOnlyAtTheEndOfTheLine) {
  struct Case {
    const char* line;
    ServerMode mode;
  };
  const Case cases[] = {
      {"-RegServer", ServerMode::kRegister},
      {"/regserver", ServerMode::kRegister},
      {"-REGSERVER", ServerMode::kRegister},
      {"-UnregServer", ServerMode::kUnregister},
      {"/uNrEgSeRvEr", ServerMode::kUnregister},
      {"-RegServer x", ServerMode::kServe},
      {"-RegServer ", ServerMode::kServe},
      {"-Embedding", ServerMode::kServe},
      {"", ServerMode::kServe},
      {"RegServer", ServerMode::kServe},
      {"--RegServer", ServerMode::kRegister},  // the second dash is a candidate too
      {"/opt/my-engine/x /UnregServer", ServerMode::kUnregister},
      {"-Embedding -RegServer", ServerMode::kRegister},
      {"-RegServer -Embedding", ServerMode::kServe},
  };
  // EXPECT_EQ records a mismatch without ending the test, so later cases still run, and the
  // streamed line shows which case failed.
  for (const Case& c : cases) EXPECT_EQ(ParseServerCommandLine(c.line), c.mode) << c.line;
}

}  // namespace
}  // namespace pellam::engine
