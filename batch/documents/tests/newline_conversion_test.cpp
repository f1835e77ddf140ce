/*
 * Checks that CR, LF and CR LF in any mixture become one chosen line end, for narrow and wide
 * strings, and that word ranges still cover the same characters afterwards. The plain conversions
 * share one table, while the range test shortens a text and compares both sides of an alignment.
 */
#include "batch/documents/newline_conversion.h"

#include <gtest/gtest.h>

namespace pellam::batch {
namespace {

TEST(NewlineConversionTest, ConvertsBothWaysInBothWidths) {
  struct Case {
    std::string in, lf, crlf;
  } cases[] = {
      {"", "", ""},
      {"a\r\nb", "a\nb", "a\r\nb"},
      {"a\r", "a\n", "a\r\n"},
      {"\n\r", "\n\n", "\r\n\r\n"},
      {"\r\r\n", "\n\n", "\r\n\r\n"},
      {"a\nb\rc", "a\nb\nc", "a\r\nb\r\nc"},
      {"no line end", "no line end", "no line end"},
      {"\n", "\n", "\r\n"},
      {"\r", "\n", "\r\n"},
      {"\r\n\n\r\r", "\n\n\n\n", "\r\n\r\n\r\n\r\n"},
      {"\t\x0b\x0c\x0e\n", "\t\x0b\x0c\x0e\n", "\t\x0b\x0c\x0e\r\n"},
  };
  // A CR directly before an LF forms one line end with it, and other CRs stand alone: "\r\r\n" is
  // two line ends, and so is "\n\r".
  for (const Case& c : cases) {
    EXPECT_EQ(ToLFNewlines(c.in), c.lf);
    EXPECT_EQ(ToCRLFNewlines(c.in), c.crlf);
    const std::u16string wide(c.in.begin(), c.in.end());
    EXPECT_EQ(ToLFNewlines(wide), std::u16string(c.lf.begin(), c.lf.end()));
    EXPECT_EQ(ToCRLFNewlines(wide), std::u16string(c.crlf.begin(), c.crlf.end()));
    std::string in_place = c.in;
    ToCRLFNewlinesInPlace(&in_place);
    EXPECT_EQ(in_place, c.crlf);
  }
  // A null pointer has to be accepted and do nothing.
  ToLFNewlinesInPlace(static_cast<std::u16string*>(nullptr));
}

TEST(NewlineConversionTest, KeepsTheSelectedSideOfWordRangesOnTheirCharacters) {
  using engine::TextRange;
  engine::WordAlignments words;
  // Ranges are start and length. Dropping the CR at index 2 moves {4, 3}, "cde", to {3, 3}, and
  // shrinks {1, 3}, which spans the line end, to {1, 2}.
  words.emplace_back(std::vector<TextRange>{{0, 2}, {4, 3}},
                     std::vector<TextRange>{{0, 2}, {4, 3}, {1, 3}}, nullptr);
  std::u16string text = u"ab\r\ncde";
  ToLFNewlinesKeepingWordRanges(&text, words, false);
  EXPECT_EQ(text, u"ab\ncde");
  EXPECT_EQ(words[0].target_ranges(), (std::vector<TextRange>{{0, 2}, {3, 3}, {1, 2}}));
  // The false argument selected the target side, so the source ranges must stay as they were.
  EXPECT_EQ(words[0].source_ranges(), (std::vector<TextRange>{{0, 2}, {4, 3}}));
}

}  // namespace
}  // namespace pellam::batch
