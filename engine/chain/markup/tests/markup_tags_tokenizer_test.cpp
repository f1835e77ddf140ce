/*
 * Checks how MarkupTagsTokenizer splits the bytes of a markup scheme file into kinds and UTF-16
 * texts. Scan() pulls tokens until the end of input, and the table of cases compares the whole
 * sequence with the expected one. The remaining tests drive the tokenizer directly to cover
 * decoding, the end of input, a change of input, very long items and failing reads. The tokenizer
 * works on a stream owned by the caller, so each test keeps that stream alive for as long as
 * tokens are read.
 */
#include "engine/chain/markup/markup_tags_tokenizer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/testing/failing_stream_buffer.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Every token up to the end of input, texts as UTF-8.
Tokens Scan(const std::string& bytes) {
  // Declared before the tokenizer, which keeps only a pointer to it.
  std::istringstream input(bytes);
  MarkupTagsTokenizer tokenizer(&input);
  Tokens tokens;
  std::u16string text;
  // The kind is assigned inside the condition, so the end marker itself is not recorded. The loop
  // relies on the tokenizer reaching that marker for every input.
  for (int kind; (kind = tokenizer.NextToken(text)) != markup_token::kEndOfInput;) {
    tokens.emplace_back(kind, ToUtf8(text));
  }
  return tokens;
}

struct ScanCase {
  // Becomes part of the test's name, so it has to differ from case to case.
  const char* name;
  std::string input;
  // Kinds are written as plain numbers, so a change to the numbering of the token kinds shows up
  // as a failure.
  Tokens expected;
};

class TokenizerCases : public testing::TestWithParam<ScanCase> {};

TEST_P(TokenizerCases, GivesTheExpectedTokens) {
  EXPECT_EQ(Scan(GetParam().input), GetParam().expected);
}

// Where several forms fit, the longer one wins: "\n</CANCONTAIN>" is one token, but after two
// spaces the line feed joins the white space and the keyword stands alone. A keyword must be
// followed by a space or bracket and must reach its closing bracket; otherwise the item becomes
// unrecognized markup, kind 1 or 2. Such markup ends at the first bracket even inside quotes, so
// "<FOO bar="1 > 2">" leaves a space and the word "2"" behind, and the last bracket is dropped.
INSTANTIATE_TEST_SUITE_P(
    Items, TokenizerCases,
    testing::Values(
        ScanCase{"KeywordIgnoresCase", "<tag name=x>", {{8, "<tag name=x>"}}},
        ScanCase{"KeywordMustEndAtSpaceOrBracket", "<TAGS>", {{1, "<TAGS>"}}},
        ScanCase{"Header", "<HALVORNSGML VERSION=0.0>\n", {{7, "<HALVORNSGML VERSION=0.0>\n"}}},
        ScanCase{"CanContainTakesTheFollowingLineFeed",
                 "<CANCONTAIN>\nP",
                 {{10, "<CANCONTAIN>\n"}, {6, "P"}}},
        ScanCase{"TranslateAttributesLeavesTheLineFeed",
                 "<TRANSLATEATTRIBUTES>\nALT",
                 {{16, "<TRANSLATEATTRIBUTES>"}, {5, "\n"}, {6, "ALT"}}},
        ScanCase{"LineFeedJoinsTheEndForm", "\n</CANCONTAIN>", {{11, "\n</CANCONTAIN>"}}},
        ScanCase{"LineFeedAfterSpaceStaysWhiteSpace",
                 "  \n</CANCONTAIN>",
                 {{5, "  \n"}, {11, "</CANCONTAIN>"}}},
        ScanCase{"AllKeywords",
                 "<REQUIREDCONTAINERS></REQUIREDCONTAINERS><DONTCOPYATTRIBUTES>"
                 "</DONTCOPYATTRIBUTES></TRANSLATEATTRIBUTES><CHARREF name=a></TAG>",
                 {{12, "<REQUIREDCONTAINERS>"},
                  {13, "</REQUIREDCONTAINERS>"},
                  {14, "<DONTCOPYATTRIBUTES>"},
                  {15, "</DONTCOPYATTRIBUTES>"},
                  {17, "</TRANSLATEATTRIBUTES>"},
                  {18, "<CHARREF name=a>"},
                  {9, "</TAG>"}}},
        ScanCase{"AttributeTextSpansLines",
                 "<TAG name=P\r\n   BREAKING>",
                 {{8, "<TAG name=P\r\n   BREAKING>"}}},
        ScanCase{"SlashAndBracketOutsideMarkupAreDropped", "A/B>C", {{6, "A"}, {6, "B"}, {6, "C"}}},
        ScanCase{"BracketEndsUnrecognizedMarkup",
                 "<FOO bar=\"1 > 2\">",
                 {{1, "<FOO bar=\"1 >"}, {5, " "}, {6, "2\""}}},
        ScanCase{"UnrecognizedEndMarkup", "\n</FOO x>", {{2, "\n</FOO x>"}}},
        ScanCase{"Comment", "<!-- x -->", {{4, "<!-- x -->"}}},
        ScanCase{"ShortestComment", "<!-->a", {{4, "<!-->"}, {6, "a"}}},
        ScanCase{"CommentSpaceBeforeDashes", "<! \n--x-->", {{4, "<! \n--x-->"}}},
        ScanCase{"BracketWithoutDashesDoesNotEndAComment",
                 "<!-- a > b -- > c -->d",
                 {{4, "<!-- a > b -- > c -->"}, {6, "d"}}},
        ScanCase{"SingleDashIsNoComment", "<!- x -->", {{1, "<!- x -->"}}},
        ScanCase{"UnterminatedComment", "<!-- abc", {{4, "<!-- abc"}}},
        ScanCase{"UnterminatedStartMarkup", "<FOO bar", {{1, "<FOO bar"}}},
        ScanCase{"UnterminatedEndMarkup", "</FOO", {{2, "</FOO"}}},
        ScanCase{"LoneBrackets", "<", {{1, "<"}}},
        ScanCase{"KeywordWithoutItsBracket", "<TAG name=x", {{1, "<TAG name=x"}}},
        ScanCase{"Empty", "", {}},
        ScanCase{"CodePage1252",
                 "caf\xE9 \x80 \x9F \x81",
                 {{6, "café"}, {5, " "}, {6, "€"}, {5, " "}, {6, "Ÿ"}, {5, " "}, {6, "\xC2\x81"}}},
        ScanCase{"NulBytesAreWordBytes",
                 std::string("a\0b <TAG\0>", 10),
                 {{6, std::string("a\0b", 3)}, {5, " "}, {1, std::string("<TAG\0>", 6)}}}),
    [](const testing::TestParamInfo<ScanCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in the names of parameterized
      // tests, so other characters are replaced.
      std::string name = info.param.name;
      // The cast below matters: isalnum is undefined for negative values, which a plain char may
      // hold.
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Every byte that can stand in a word decodes as the system's code page 1252
// table says.
TEST(MarkupTagsTokenizerTest, TextsDecodeAsCodePage1252) {
  std::ifstream table(PELLAM_SOURCE_DIR +
                      "/platform/text/testdata/codepages/windows-1252-2000.ucm");
  ASSERT_TRUE(table.is_open()) << "Windows' code-page 1252 table is missing";
  std::map<int, char16_t> decode;
  // Takes the code point and the byte from lines such as "<U20AC> \x80 |0". Flags 0 and 3 mark
  // mappings that hold from byte to Unicode, which is the direction tested here; other lines are
  // skipped.
  const std::regex mapping(R"(<U([0-9A-F]{4})> \\x([0-9A-F]{2}) \|[03])");
  for (std::string line; std::getline(table, line);) {
    std::smatch match;
    if (std::regex_search(line, match, mapping))
      decode[std::stoi(match[2], nullptr, 16)] =
          static_cast<char16_t>(std::stoi(match[1], nullptr, 16));
  }
  // Without this check, a table that was read only in part would let the loop below pass with
  // bytes untested.
  ASSERT_EQ(decode.size(), 256u);
  for (const auto& [byte, unit] : decode) {
    // These bytes do not form a word by themselves: a slash or closing bracket is dropped, an
    // opening bracket begins markup, and the others are white space.
    if (byte == '/' || byte == '<' || byte == '>' ||
        std::string(" \t\n\v\f\r").find(static_cast<char>(byte)) != std::string::npos)
      continue;
    // One byte per input, so a wrong mapping is reported for exactly that byte.
    std::istringstream input(std::string(1, static_cast<char>(byte)));
    MarkupTagsTokenizer tokenizer(&input);
    std::u16string text;
    ASSERT_EQ(tokenizer.NextToken(text), markup_token::kWord) << byte;
    EXPECT_EQ(text, std::u16string(1, unit)) << "byte " << byte;
  }
}

TEST(MarkupTagsTokenizerTest, EndOfInputRepeats) {
  std::istringstream input("<!-- open");
  MarkupTagsTokenizer tokenizer(&input);
  // Filled beforehand to show that the text is replaced by a token and emptied at the end of
  // input, not left as it was.
  std::u16string text = u"stale";
  EXPECT_EQ(tokenizer.NextToken(text), markup_token::kComment);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tokenizer.NextToken(text), markup_token::kEndOfInput);
    EXPECT_EQ(text, u"");
  }
}

TEST(MarkupTagsTokenizerTest, WithoutInputEndsAtOnce) {
  // No stream is given at all, which has to read as an empty input.
  MarkupTagsTokenizer tokenizer;
  std::u16string text;
  EXPECT_EQ(tokenizer.NextToken(text), markup_token::kEndOfInput);
}

TEST(MarkupTagsTokenizerTest, SetInputRestartsInTheInitialState) {
  // Leaves the scanner inside unfinished markup when the input runs out. If that state survived
  // SetInput, "word" would not come back as a plain word.
  std::istringstream first("<FOO never ends");
  MarkupTagsTokenizer tokenizer(&first);
  std::u16string text;
  ASSERT_EQ(tokenizer.NextToken(text), markup_token::kUnrecognizedStart);
  ASSERT_EQ(tokenizer.NextToken(text), markup_token::kEndOfInput);
  std::istringstream second("word");
  tokenizer.SetInput(&second);
  EXPECT_EQ(tokenizer.NextToken(text), markup_token::kWord);
  EXPECT_EQ(text, u"word");
  EXPECT_EQ(tokenizer.NextToken(text), markup_token::kEndOfInput);
}

// Items far longer than the scanner's buffer, and unterminated ones that run
// to the end of a large input, come out whole and in one pass.
TEST(MarkupTagsTokenizerTest, LongItemsComeOutWhole) {
  const std::string long_word(300000, 'w');
  EXPECT_EQ(Scan(long_word + " x"), (Tokens{{6, long_word}, {5, " "}, {6, "x"}}));

  // Gives 600000 bytes full of spaces, so an unterminated item that was wrongly split would fall
  // apart into many tokens.
  std::string spaced;
  for (int i = 0; i < 200000; ++i) spaced += "ab ";
  EXPECT_EQ(Scan("<!--" + spaced), (Tokens{{4, "<!--" + spaced}}));
  EXPECT_EQ(Scan("<FOO " + spaced), (Tokens{{1, "<FOO " + spaced}}));
  EXPECT_EQ(Scan("</FOO " + spaced), (Tokens{{2, "</FOO " + spaced}}));
  // Begins like a keyword but lacks its bracket, so the whole input has to come back as
  // unrecognized markup of kind 1.
  EXPECT_EQ(Scan("<TAG " + spaced), (Tokens{{1, "<TAG " + spaced}}));
}

TEST(MarkupTagsTokenizerTest, FailingReadThrows) {
  FailingStreamBuffer buffer("<TAG name=A>\n");
  std::istream input(&buffer);
  MarkupTagsTokenizer tokenizer(&input);
  std::u16string text;
  // Reads to the end because tokens may still come out before the failure is met. A failed read
  // that passed for the end of input would finish the loop quietly, and a truncated scheme would
  // look complete.
  EXPECT_THROW(
      {
        while (tokenizer.NextToken(text) != markup_token::kEndOfInput) {
        }
      },
      MarkupSchemeScanError);
}

}  // namespace
}  // namespace pellam::chain
