/*
 * Checks how the lexer cuts a string into typed lexemes, and that its shortcut over plain tokens
 * agrees with reading them one by one. A table of short texts fixes the type and length of each
 * token; Scan produces the lists compared with it. A second test builds random texts, lists their
 * tokens with Next alone, and uses that list to judge SkipPlainTokens from every token position.
 */
#include "engine/chain/sentence_end_from_string_lexer.h"

#include "engine/chain/sentence_end_in_string.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace pellam::chain {
namespace {

namespace tt = token_type;
using Tokens = std::vector<std::pair<int, std::size_t>>;  // type, length

// Reads to kEOF and checks on the way that the lexemes tile the text: each starts where the one
// before it ended, and the closing kEOF is empty and stands at the text's size. The table
// therefore needs lengths only, as the starts follow from them.
Tokens Scan(std::u16string_view text) {
  SentenceEndFromStringLexer lexer(text);
  Tokens out;
  std::size_t expected_start = 0;
  for (;;) {
    auto lexeme = lexer.Next();
    EXPECT_EQ(lexeme.start, expected_start);
    if (lexeme.type == tt::kEOF) {
      EXPECT_EQ(lexeme.length, 0u);
      EXPECT_EQ(lexeme.start, text.size());
      return out;
    }
    out.emplace_back(lexeme.type, lexeme.length);
    expected_start += lexeme.length;
  }
}

// The text is a view of a string literal, which outlives the table. A text with an embedded
// character 0 needs an explicit length, or the view would stop at that character.
struct LexerCase {
  const char* name;
  std::u16string_view text;
  Tokens tokens;
};

// The longest match wins, and a tie goes to the rule with priority. In "1st" a word of 3 beats a
// number of 1, while "3.14" matches both as 4 characters and is a number. A period inside a word
// or number belongs to it, but a final one is split off: "U.S.A." gives a word of 5 and a kPeriod.
TEST(SentenceEndFromStringLexer, LongestMatchAndRulePriority) {
  // Neighbouring rows often differ by one character to mark a rule's limit. Two spaces are a
  // kSpace but three are a kTab; two hyphens are a kDash but three are a kSeparator, which also
  // takes the spaces after it. A space joins an ideographic stop only when a closing bracket
  // stands between them: stop, bracket and space make one token of 3, stop and space make two
  // tokens.
  const std::vector<LexerCase> cases = {
      {"abbreviation keeps inner periods", u"U.S.A.", {{tt::kWord, 5}, {tt::kPeriod, 1}}},
      {"word joined by a period", u"end.Next", {{tt::kWord, 8}}},
      {"accented word", u"caf\u00E9.t", {{tt::kWord, 6}}},
      {"number beats word of equal length", u"3.14", {{tt::kNumber, 4}}},
      {"grouped number, comma after it", u"1,000.00,", {{tt::kNumber, 8}, {tt::kWord, 1}}},
      {"leading-point number", u".5", {{tt::kNumber, 2}}},
      {"ordinal is a word", u"1st", {{tt::kWord, 3}}},
      {"phone number", u"03-1234-5678.", {{tt::kPhoneNumber, 12}, {tt::kPeriod, 1}}},
      {"number sequence", u"1/2/3", {{tt::kNumberSequence, 5}}},
      {"e-mail address", u"bob@example.com.", {{tt::kInternetName, 15}, {tt::kPeriod, 1}}},
      {"at sign alone", u"@x", {{tt::kWord, 1}, {tt::kWord, 1}}},
      {"URL without final punctuation",
       u"http://x.org/a?b=c.",
       {{tt::kInternetName, 18}, {tt::kPeriod, 1}}},
      {"drive path", u"C:\\dir\\f.txt", {{tt::kInternetName, 12}}},
      {"word and colon",
       u"see: x",
       {{tt::kWord, 3}, {tt::kColon, 1}, {tt::kSpace, 1}, {tt::kWord, 1}}},
      {"doubled apostrophes", u"''", {{tt::kOpenQuote, 2}}},
      {"doubled grave accents", u"``", {{tt::kOpenQuote, 2}}},
      {"single apostrophe", u"'", {{tt::kSingleOpenQuote, 1}}},
      {"typographic quotes",
       u"\u201C\u201D\u2018\u2019",
       {{tt::kOpenQuote, 1},
        {tt::kCloseQuote, 1},
        {tt::kSingleOpenQuote, 1},
        {tt::kSingleCloseQuote, 1}}},
      {"two dashes", u"--", {{tt::kDash, 2}}},
      {"three dashes make a separator", u"---  x", {{tt::kSeparator, 5}, {tt::kWord, 1}}},
      {"em dashes", u"\u2014\u2014\u2014", {{tt::kSeparator, 3}}},
      {"asterisks", u"** ***", {{tt::kBullet, 2}, {tt::kSpace, 1}, {tt::kSeparator, 3}}},
      {"rule of equal signs", u"==#_", {{tt::kSeparator, 4}}},
      {"mixed rule needs a pair", u"=#", {{tt::kWord, 1}, {tt::kWord, 1}}},
      {"underscore word beats rule", u"__init__", {{tt::kWord, 8}}},
      {"bullets", u"\u2022\u00B7", {{tt::kDash, 1}, {tt::kDash, 1}}},
      {"plus signs", u"+++", {{tt::kWord, 2}, {tt::kPlus, 1}}},
      {"short space run", u"  x", {{tt::kSpace, 2}, {tt::kWord, 1}}},
      {"long space run", u"   ", {{tt::kTab, 3}}},
      {"tab", u"\t", {{tt::kTab, 1}}},
      {"ideographic space run", u"\u3000\u3000", {{tt::kSpace, 2}}},
      {"line breaks",
       u"\r\n\n\r\f",
       {{tt::kNewline, 2}, {tt::kNewline, 1}, {tt::kNewline, 1}, {tt::kNewline, 1}}},
      {"markers in any case",
       u"%end%%Cont%%x",
       {{tt::kEndOfSentence, 5}, {tt::kContinueSentence, 6}, {tt::kWord, 1}, {tt::kWord, 1}}},
      {"stop, bracket and space", u"\u3002\u300D x", {{tt::kEndOfSentence, 3}, {tt::kWord, 1}}},
      {"stop and bracket", u"\uFF01\uFF09x", {{tt::kEndOfSentence, 2}, {tt::kWord, 1}}},
      {"stop then space", u"\u3002 ", {{tt::kEndOfSentence, 1}, {tt::kSpace, 1}}},
      {"bracket and space", u"\u300D\u3000", {{tt::kEndOfSentence, 2}}},
      {"bracket, line feed and space", u"\uFF3D\n ", {{tt::kEndOfSentence, 3}}},
      {"bracket alone", u"\uFF5Dx", {{tt::kWord, 1}, {tt::kWord, 1}}},
      {"geometric shape", u"\u25A0\u25FF", {{tt::kEndOfSentence, 1}, {tt::kEndOfSentence, 1}}},
      {"one token per ideograph", u"日本語", {{tt::kWord, 1}, {tt::kWord, 1}, {tt::kWord, 1}}},
      {"fullwidth full stop", u"\uFF0E\uFF61", {{tt::kWord, 1}, {tt::kWord, 1}}},
      {"Cyrillic", u"да", {{tt::kWord, 1}, {tt::kWord, 1}}},
      {"token break", u"\u0001", {{tt::kTokenBreak, 1}}},
      {"brackets",
       u"()[]{}",
       {{tt::kOpenParen, 1},
        {tt::kCloseParen, 1},
        {tt::kOpenBracket, 1},
        {tt::kCloseBracket, 1},
        {tt::kOpenBrace, 1},
        {tt::kCloseBrace, 1}}},
      {"embedded character 0",
       std::u16string_view(u"a\0b", 3),
       {{tt::kWord, 1}, {tt::kWord, 1}, {tt::kWord, 1}}},
  };
  for (const LexerCase& c : cases) {
    // Compares order and count as well as the values, so an extra or missing token fails too.
    EXPECT_THAT(Scan(c.text), ::testing::ElementsAreArray(c.tokens)) << c.name;
  }
}

// Skipping plain tokens must land on a token start and pass over nothing
// but words and spaces, whatever surrounds them.
TEST(SentenceEndFromStringLexer, SkippingPlainTokensLandsOnTokenStarts) {
  // Fragments that can join into longer tokens when drawn side by side. For example U+3002, U+300D
  // and a space become one kEndOfSentence of 3, so a skip that looks at single characters could
  // stop inside a token.
  const std::vector<std::u16string_view> pieces = {
      u"a",      u"Zq",     u"\u00E9", u" ", u"  ", u".",      u"@",      u"-",
      u":",      u"/",      u"\\",     u"1", u"_",  u"\u65E5", u"\u3002", u"\u300D",
      u"\u3000", u"\t",     u"\n",     u"'", u"\"", u"%END%",  u"?",      u"http",
      u"e.g",    u"\u25A0", u"+",      u"=", u"*",  u"\u2022", u"\uFF09"};
  // The fixed seed gives the same texts on each run, so a reported round number can be reproduced.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    // Counts down to 0 inclusive, so a text has 1 to 12 pieces and is never empty. The check that
    // the sentence end is above 0 relies on this.
    for (int n = static_cast<int>(random() % 12); n >= 0; --n)
      text += pieces[random() % pieces.size()];
    std::size_t end = SentenceEndInString(text);
    EXPECT_TRUE(end > 0 && end <= text.size()) << round;
    std::vector<SentenceEndFromStringLexer::Lexeme> tokens;
    SentenceEndFromStringLexer full(text);
    // The reference list comes from Next alone and leaves out kEOF, so running off its end below
    // stands for the end of the text.
    for (auto t = full.Next(); t.type != tt::kEOF; t = full.Next()) tokens.push_back(t);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      // A new lexer for each position, moved on by i tokens, so the skip is tried from every token
      // start and not just from the beginning.
      SentenceEndFromStringLexer lexer(text);
      for (std::size_t k = 0; k < i; ++k) (void)lexer.Next();
      lexer.SkipPlainTokens();
      auto next = lexer.Next();
      std::size_t j = i;
      // Walks over the tokens that the skip passed. When it passed none, the loop does not run and
      // the next lexeme must be token i itself.
      while (j < tokens.size() && tokens[j].start < next.start) {
        // kTab is allowed because a run of three or more spaces has that type.
        EXPECT_TRUE(tokens[j].type == tt::kWord || tokens[j].type == tt::kSpace ||
                    tokens[j].type == tt::kTab);
        ++j;
      }
      if (j == tokens.size()) {
        EXPECT_EQ(next.type, tt::kEOF);
      } else {
        // A landing inside a token shows up here: with tokens starting at 3 and 5 and a landing at
        // 4, j stops at the token that starts at 5.
        EXPECT_EQ(next.start, tokens[j].start);
        EXPECT_EQ(next.length, tokens[j].length);
        EXPECT_EQ(next.type, tokens[j].type);
      }
      // Ends the whole test at the first failing position, so that one fault does not repeat
      // through thousands of rounds.
      if (HasFailure()) {
        std::string shown;
        // Prints each code unit as a decimal number, since the texts hold control and non-ASCII
        // characters: "a" and a tab show as <97><9>.
        for (char16_t c : text) shown += "<" + std::to_string(static_cast<int>(c)) + ">";
        ADD_FAILURE() << "round " << round << ", token " << i << ": " << shown;
        return;
      }
    }
  }
}

}  // namespace
}  // namespace pellam::chain
