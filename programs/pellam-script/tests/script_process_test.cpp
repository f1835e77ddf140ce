// pellam-script driving the transport's test server from a script file.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

const std::string kBin = PELLAM_BIN_DIR;

struct Result {
  int status;
  std::string output;
};

// pellam-script with `arguments`, its output and errors together.
Result RunScript(const std::string& arguments) {
  // The shell splits the argument string, and 2>&1 sends error output down the same pipe, so one
  // string holds both.
  FILE* pipe = ::popen((kBin + "/pellam-script " + arguments + " 2>&1").c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  // The value from pclose is a wait status, not an exit code; a process ended by a signal gives -1
  // here.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

Result RunScriptFile(const std::string& text) {
  const std::string path = std::string(std::getenv("TMPDIR")) + "/test.vbs";
  // The unnamed stream closes at the end of this statement, so the text is fully written before
  // the script runs.
  std::ofstream(path) << text;
  return RunScript(path);
}

TEST(ScriptProcessTest, HelpPrintsTheUsageAndSucceeds) {
  for (const char* help : {"--help", "-h"}) {
    const Result result = RunScript(help);
    EXPECT_EQ(result.status, 0) << help;
    EXPECT_TRUE(result.output.starts_with("usage: pellam-script")) << help << ": " << result.output;
  }
}

TEST(ScriptProcessTest, DrivesAServerFromAScriptFile) {
  // The server has to register itself first, or CreateObject could not find its ProgID in either
  // script below.
  ASSERT_EQ(std::system((kBin + "/transport_test_server -RegServer").c_str()), 0);
  Result ok = RunScriptFile(
      "Set t = CreateObject(\"Pellam.TransportTest\")\n"
      "t.Preference(\"HTML\") = \"1\"\n"
      "Print t.Preference(\"HTML\")\n"
      "Print t.Echo(\"caf\xC3\xA9 \"\"quoted\"\"\")\n"
      "Print t.Echo(2.25)\n"
      "Set same = t.Echo(t)\n"
      "Print same.Echo(True)\n");
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_EQ(ok.output, "1\ncaf\xC3\xA9 \"quoted\"\n2.25\nTrue\n");

  Result failed = RunScriptFile(
      "Set t = CreateObject(\"Pellam.TransportTest\")\n"
      "t.Fail -2147467259, \"engine unavailable\"\n"
      "Print \"not reached\"\n");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.output, "pellam-script: line 2: error 0x80004005: engine unavailable\n");
}

}  // namespace
