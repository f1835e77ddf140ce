// markup_file_translate run as a process on pages in legacy character sets:
// each is read in the set it declares, so its translation is the one of the
// same page in UTF-8; a page it cannot read faithfully is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/program_run.h"

namespace {

using Result = pellam::testing::ProgramRun;

// `options` go before the page, each already quoted for the shell.
Result Translate(const std::filesystem::path& page, const std::string& options = "") {
  return pellam::testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/markup_file_translate " +
                                     options + " '" + page.string() + "'");
}

std::filesystem::path WritePage(const std::string& name, const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The fixtures are this page in their character sets.
std::string Page(const std::string& charset, const std::string& title, const std::string& body) {
  return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset +
         "\"><title>" + title + "</title></head>\n<body><p>" + body + "</p></body></html>\n";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  if (const std::size_t at = text.find(from); at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

TEST(MarkupFileTranslateTest, ReadsAPageInTheCharacterSetItDeclares) {
  struct Case {
    const char* fixture;
    const char* charset;
    const char* title;
    const char* body;
  } cases[] = {
      // 表 is 95 5C in Shift_JIS: its second byte is a backslash.
      {"shift_jis.html", "Shift_JIS", "表示", "日本語の文書を表示します。"},
      {"euc_kr.html", "EUC-KR", "표시", "한국어 문서입니다."},
  };
  for (const Case& c : cases) {
    const Result legacy = Translate(std::filesystem::path(PELLAM_TEST_DATA_DIR) / c.fixture);
    ASSERT_EQ(legacy.status, 0) << c.fixture << ": " << legacy.err;
    EXPECT_EQ(legacy.out.find("\xEF\xBF\xBD"), std::string::npos)
        << c.fixture << ": " << legacy.out;
    const Result utf8 = Translate(WritePage("utf8.html", Page("UTF-8", c.title, c.body)));
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    // The declaration passes unchanged; the rest is the UTF-8 page's translation.
    EXPECT_EQ(Replace(legacy.out, c.charset, "UTF-8"), utf8.out) << c.fixture;
  }
  // Korean passes the Japanese engine untranslated.
  EXPECT_NE(Translate(std::filesystem::path(PELLAM_TEST_DATA_DIR) / "euc_kr.html")
                .out.find("한국어 문서입니다."),
            std::string::npos);
}

TEST(MarkupFileTranslateTest, RefusesAPageItCannotReadWithAnErrorNamingWhy) {
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {Page("x-no-such-set", "t", "text"), "unknown character set \"x-no-such-set\""},
      {Page("utf-8", "t", "caf\xE9"), "the page declares \"utf-8\" but is not UTF-8"},
      {"<html><body><p>caf\xE9</p></body></html>\n",
       "the page declares no character set and is not UTF-8"},
  };
  for (const Case& c : cases) {
    const Result result = Translate(WritePage("refused.html", c.bytes));
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// The page's paragraph without its tags.
std::string ParagraphText(const std::string& page) {
  const std::size_t start = page.find("<p>");
  const std::size_t end = page.find("</p>", start);
  if (start == std::string::npos || end == std::string::npos) return "(no paragraph)";
  std::string text;
  bool in_tag = false;
  for (const char c : page.substr(start, end - start)) {
    if (c == '<' || c == '>') in_tag = c == '<';
    else if (!in_tag) text += c;
  }
  return text;
}

// The engine is chosen by ProgID or by language pair, a pair the composite
// engine offers among them; the markup comes through each.
TEST(MarkupFileTranslateTest, TranslatesWithTheEngineNamed) {
  const std::filesystem::path page =
      WritePage("chinese.html", Page("UTF-8", "学生", "我是<em>学生</em>。"));
  struct Case {
    const char* options;
    const char* paragraph;
  } cases[] = {
      {"", "我是學生。"},  // Japanese to ChineseT: the Han passes, in Traditional script
      {"--engine 'Japanese to ChineseT'", "我是學生。"},
      {"--engine 'ChineseS to Japanese'", "私です学生。"},
      {"--engine P21CtJTranslationEngine.TranslationEngine", "私です学生。"},
      {"--engine P21CsCtTranslationEngine.TranslationEngine.1", "我是學生。"},
      // Through Japanese and back, the composite pair's two legs: 是 is lost.
      {"--engine 'ChineseS to ChineseT'", "我學生。"},
  };
  for (const Case& c : cases) {
    const Result result = Translate(page, c.options);
    ASSERT_EQ(result.status, 0) << c.options << ": " << result.err;
    EXPECT_EQ(ParagraphText(result.out), c.paragraph) << c.options << ": " << result.out;
    EXPECT_NE(result.out.find("<em>"), std::string::npos) << c.options << ": " << result.out;
  }
}

TEST(MarkupFileTranslateTest, RefusesAnEngineNoneIsNamedWithAClearError) {
  const std::filesystem::path page = WritePage("any.html", Page("UTF-8", "t", "text"));
  struct Case {
    const char* options;
    const char* message;
  } cases[] = {
      {"--engine 'Klingon to Japanese'", "no engine or language pair \"Klingon to Japanese\""},
      {"--engine P21CsJTranslationEngine", "no engine or language pair \"P21CsJTranslationEngine\""},
      {"--engine 'chineses to japanese'", "no engine or language pair"},
      {"--engine", "usage: markup_file_translate [--engine PAIR] FILE"},
  };
  for (const Case& c : cases) {
    const Result result = Translate(page, c.options);
    EXPECT_EQ(result.status, 2) << c.options;
    EXPECT_EQ(result.out, "") << c.options;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.options << ": " << result.err;
  }
}

}  // namespace
