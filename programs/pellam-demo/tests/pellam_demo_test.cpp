// pellam-demo run as a process on this test's bus: the engine named by
// ProgID, by the language pair of an installed engine or by a pair the
// composite engine offers translates an HTML page through its server; a
// name nothing answers to is refused with a clear error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/program_run.h"

namespace {

// `options` are already quoted for the shell.
pellam::testing::ProgramRun RunDemo(const std::string& options) {
  return pellam::testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/pellam-demo " + options);
}

TEST(PellamDemoTest, TranslatesAPageWithTheEngineNamed) {
  const std::filesystem::path page = std::filesystem::temp_directory_path() / "page.html";
  std::ofstream(page) << "<html><body><p>我是<em>学生</em>。</p></body></html>\n";
  struct Case {
    const char* engine;
    const char* sentence;
  } cases[] = {
      {"", "我是<em>學生</em>。"},  // Japanese to ChineseT
      {"--engine 'ChineseS to Japanese'", "私です<em>学生</em>。"},
      {"--engine P21CtJTranslationEngine.TranslationEngine", "私です<em>学生</em>。"},
      {"--engine P21CtJTranslationEngine.TranslationEngine.1", "私です<em>学生</em>。"},
      // Through the composite server and its two engine servers.
      {"--engine 'ChineseS to ChineseT'", "我<em>學生</em>。"},
  };
  for (const Case& c : cases) {
    const auto result = RunDemo(std::string("--html ") + c.engine + " '" + page.string() + "'");
    ASSERT_EQ(result.status, 0) << c.engine << ": " << result.err;
    EXPECT_NE(result.out.find(c.sentence), std::string::npos) << c.engine << ": " << result.out;
  }
}

TEST(PellamDemoTest, RefusesAnEngineNothingAnswersTo) {
  struct Case {
    const char* options;
    const char* message;
  } cases[] = {
      {"--engine 'Klingon to Japanese'", "no engine or language pair \"Klingon to Japanese\""},
      {"--engine P21CsJTranslationEngine", "no engine or language pair \"P21CsJTranslationEngine\""},
      {"--engine", "usage: pellam-demo [--html] [--engine PAIR] [file]"},
  };
  for (const Case& c : cases) {
    const auto result = RunDemo(c.options);
    EXPECT_EQ(result.status, 1) << c.options;
    EXPECT_EQ(result.out, "") << c.options;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.options << ": " << result.err;
  }
}

}  // namespace
