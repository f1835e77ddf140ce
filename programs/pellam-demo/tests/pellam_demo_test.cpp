// pellam-demo run as a process on this test's bus: the engine named by
// ProgID, by the language pair of an installed engine or by a pair the
// composite engine offers translates an HTML page through its server, as
// the markup road does in-process; a name nothing answers to is refused with
// a clear error.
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

// Through an engine server, and through the composite server's two legs,
// the page comes out as the markup road gives it in-process: line ends as
// LF (a CR LF of the source too), and no line end the legs' hand-over adds.
TEST(PellamDemoTest, TheServersWriteThePageAsTheRoadInProcessDoes) {
  const std::filesystem::path page = std::filesystem::temp_directory_path() / "lines.html";
  std::ofstream(page, std::ios::binary)
      << "<html>\n<body>\r\n<p>私たちの<em>学校</em>。今日は天気がいいです。</p>\n"
         "<pre>a\n  b\n</pre>\n\n<p>请看<a href=\"m\">镜像站点</a>。</p>\n</body>\n</html>\n";
  for (const char* engine :
       {"Japanese to ChineseT", "ChineseS to Japanese", "ChineseS to ChineseT"}) {
    SCOPED_TRACE(engine);
    const std::string options = std::string("--engine '") + engine + "' '" + page.string() + "'";
    const auto in_process = pellam::testing::RunProgram(std::string(PELLAM_BIN_DIR) +
                                                        "/markup_file_translate " + options);
    ASSERT_EQ(in_process.status, 0) << in_process.err;
    const auto served = RunDemo("--html " + options);
    ASSERT_EQ(served.status, 0) << served.err;
    EXPECT_EQ(served.out, in_process.out);
    EXPECT_EQ(served.out.find('\r'), std::string::npos);
  }
}

// Pages that came back changed, cut down to what shows each fault, through
// the Japanese to Traditional Chinese server: a line break of PRE between
// elements of no text keeps its place, Latin text the engine's word order
// puts among an element's words stays outside the element, and text the
// engine does not know passes through.
TEST(PellamDemoTest, MarkupStaysWithItsWordsThroughTheServer) {
  const std::filesystem::path page = std::filesystem::temp_directory_path() / "cases.html";
  std::ofstream(page, std::ios::binary)
      << "<pre>3<span></span>\n<a></a>4</pre>\n"
         "<p>see <a><span>パッケージをアップロードする</span></a>.</p>\n"
         "<p>Apache のソースツリーの<em>外で</em> DSO を作る。</p>\n"
         "<table><tr><td>相同</td></tr></table>\n";
  const auto result = RunDemo("--html '" + page.string() + "'");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "<pre>3<span></span>\n<a></a>4</pre>\n"
            "<p><a><span>アップロード做</span></a>see <a><span>パッケージ</span></a>.</p>\n"
            "<p><em>在</em>Apache 的酱汁ツリー的<em>外面</em> 做DSO 。</p>\n"
            "<table><tr><td>相同</td></tr></table>\n");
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
