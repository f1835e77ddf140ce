#include "engine/chain/markup/sgml_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "engine/chain/markup/markup_stage_dump.h"
#include "engine/chain/token.h"
#include "engine/testing/markup_test_support.h"

namespace pellam::chain {
namespace {

// A scanner over a string, read in pieces of up to `piece` units.
class StringScanner {
 public:
  explicit StringScanner(std::u16string text, std::size_t piece = 4096,
                         const MarkupTags* tags = nullptr)
      : text_(std::move(text)),
        scanner_(
            [this, piece](char16_t* buffer, std::size_t max) {
              const std::size_t count = std::min({max, piece, text_.size() - read_});
              std::copy_n(text_.data() + read_, count, buffer);
              read_ += count;
              return count;
            },
            tags) {}

  int Scan(std::u16string& text) { return scanner_.Scan(text); }
  bool ScanTextCharacter(char16_t& c) { return scanner_.ScanTextCharacter(c); }

 private:
  std::u16string text_;
  std::size_t read_ = 0;
  SGMLScanner scanner_;
};

// Long texts full of "<" whose tags fail or close far ahead. Where the
// scanner meets a "<", its match must be the one a fresh scanner finds for
// the text from there: what it remembers of earlier attempts may only save
// work, never change a result.
TEST(SGMLScannerTest, RememberedAttemptsGiveTheSameMatches) {
  const std::u16string pieces[] = {u"<b ", u"<x\"", u"\"", u"'",  u"[",  u"]", u"-",
                                   u"--",  u"\n",   u">",  u"a ", u"  ", u"<"};
  std::mt19937 random(1217);
  for (int round = 0; round < 40; ++round) {
    std::u16string text;
    const std::size_t length = 500 + random() % 2500;
    // Rare closing characters keep most attempts long.
    while (text.size() < length) {
      const std::size_t pick = random() % 100;
      text += pick < 80 ? pieces[pick % 3] : pieces[3 + pick % 10];
    }
    StringScanner scanner(text, 1 + random() % 300);
    std::size_t position = 0;
    std::u16string match;
    for (int code; (code = scanner.Scan(match)) != SGMLScanner::kEndOfInput;) {
      if (match.starts_with(u'<')) {
        StringScanner fresh(text.substr(position));
        std::u16string expected;
        const int expected_code = fresh.Scan(expected);
        ASSERT_EQ(code, expected_code) << "round " << round << " at " << position;
        ASSERT_EQ(match, expected) << "round " << round << " at " << position << ": "
                                   << MarkupStageDump::Escape(text.substr(position, 80));
      }
      position += match.size();
    }
    EXPECT_EQ(position, text.size());
  }
}

// Taking plain characters one by one must cut the text as Scan alone does:
// around tags, end tags after line feeds, references, comments and atomic
// content, and across the reader's pieces.
TEST(SGMLScannerTest, TextCharactersAreTakenWhereScanWouldTakeThem) {
  const std::u16string pieces[] = {
      u"ab ", u"<P>", u"\n</P>",   u"&amp;",     u"& x", u"<!--", u"-->",   u"- -",          u"<",
      u"\n",  u">",   u"<SCRIPT>", u"</SCRIPT>", u"x<y", u"\r\n", u"&#65 ", u"<B title='>'>"};
  std::mt19937 random(2207);
  for (int round = 0; round < 60; ++round) {
    std::u16string text;
    const std::size_t length = 50 + random() % 1500;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    const std::size_t piece = 1 + random() % 200;
    StringScanner scanned(text, piece, &HtmlScheme());
    StringScanner taken(text, piece, &HtmlScheme());
    std::u16string expected;
    std::u16string match;
    std::size_t position = 0;
    for (int code;; position += match.size()) {
      const int expected_code = scanned.Scan(expected);
      if (char16_t c; taken.ScanTextCharacter(c)) {
        code = token_type::kWord;
        match.assign(1, c);
      } else {
        code = taken.Scan(match);
      }
      ASSERT_EQ(code, expected_code) << "round " << round << " at " << position;
      ASSERT_EQ(match, expected) << "round " << round << " at " << position << ": "
                                 << MarkupStageDump::Escape(text.substr(position, 80));
      if (code == SGMLScanner::kEndOfInput) break;
    }
    EXPECT_EQ(position, text.size());
  }
}

// Attempts cut by the look-ahead window go on in later attempts, which see
// further: a tag that closes just out of reach of the first "<" must still
// be found from a later one.
TEST(SGMLScannerTest, AttemptsCutByTheWindowGoOnLater) {
  std::u16string text;
  while (text.size() < 2 * SGMLScanner::kWindow) text += u"<b ";
  text += u">";
  StringScanner scanner(text);
  std::u16string match;
  std::size_t position = 0;
  int code;
  while ((code = scanner.Scan(match)) == token_type::kWord) position += match.size();
  // The first "<" whose window reaches the ">" takes the rest as one tag.
  EXPECT_EQ(code, token_type::kStartTag);
  EXPECT_EQ(position + match.size(), text.size());
  // Found from the first "<" whose window holds the ">".
  const std::size_t first = text.size() - SGMLScanner::kWindow;
  EXPECT_EQ(position, (first + 2) / 3 * 3);
  StringScanner fresh(text.substr(position));
  std::u16string expected;
  fresh.Scan(expected);
  EXPECT_EQ(match, expected);
}

}  // namespace
}  // namespace pellam::chain
