// pellam-demo run as a process on this test's bus: the engine named by
// ProgID, by the language pair of an installed engine or by a pair the
// composite engine offers translates an HTML page through its server; a
// name nothing answers to is refused with a clear error.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// `options` are already quoted for the shell.
Result RunDemo(const std::string& options) {
  const std::filesystem::path err = std::filesystem::temp_directory_path() / "demo.err";
  const std::string command = std::string(PELLAM_BIN_DIR) + "/pellam-demo " + options + " 2>'" +
                              err.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  std::ifstream in(err);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out,
          std::string(std::istreambuf_iterator<char>(in), {})};
}

// The paragraph's text, without its tags and white space.
std::string ParagraphText(const std::string& page) {
  const std::size_t start = page.find("<p>");
  const std::size_t end = page.find("</p>", start);
  if (start == std::string::npos || end == std::string::npos) return "(no paragraph)";
  std::string text;
  bool in_tag = false;
  for (const char c : page.substr(start, end - start)) {
    if (c == '<' || c == '>') in_tag = c == '<';
    else if (!in_tag && c != '\n' && c != '\r' && c != ' ') text += c;
  }
  return text;
}

TEST(PellamDemoTest, TranslatesAPageWithTheEngineNamed) {
  const std::filesystem::path page = std::filesystem::temp_directory_path() / "page.html";
  std::ofstream(page) << "<html><body><p>我是<em>学生</em>。</p></body></html>\n";
  struct Case {
    const char* engine;
    const char* paragraph;
  } cases[] = {
      {"", "我是學生。"},  // Japanese to ChineseT
      {"--engine 'ChineseS to Japanese'", "私です学生。"},
      {"--engine P21CtJTranslationEngine.TranslationEngine", "私です学生。"},
      {"--engine P21CtJTranslationEngine.TranslationEngine.1", "私です学生。"},
      // Through the composite server and its two engine servers.
      {"--engine 'ChineseS to ChineseT'", "我學生。"},
  };
  for (const Case& c : cases) {
    const Result result = RunDemo(std::string("--html ") + c.engine + " '" + page.string() + "'");
    ASSERT_EQ(result.status, 0) << c.engine << ": " << result.err;
    EXPECT_EQ(ParagraphText(result.out), c.paragraph) << c.engine << ": " << result.out;
    EXPECT_NE(result.out.find("<em>"), std::string::npos) << c.engine << ": " << result.out;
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
    const Result result = RunDemo(c.options);
    EXPECT_EQ(result.status, 1) << c.options;
    EXPECT_EQ(result.out, "") << c.options;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.options << ": " << result.err;
  }
}

}  // namespace
