// The word records of a script conversion: characters kept in place are
// words of one unit, phrases replaced are words of their stretch.
#include "engine/variants/conversion_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

// Each record as "source>target" of the texts' units.
std::vector<std::string> Shown(std::u16string_view image, std::u16string_view converted) {
  std::vector<std::string> shown;
  for (const engine::WordAlignment& word : ConversionRecords(image, converted)) {
    EXPECT_EQ(word.source_ranges().size(), 1u);
    EXPECT_EQ(word.target_ranges().size(), 1u);
    const engine::TextRange s = word.source_ranges()[0];
    const engine::TextRange t = word.target_ranges()[0];
    shown.push_back(ToUtf8(image.substr(s.start, s.length)) + ">" +
                    ToUtf8(converted.substr(t.start, t.length)));
  }
  return shown;
}

TEST(ConversionRecordsTest, EachCharacterOrReplacedPhraseIsOneWord) {
  const struct {
    std::u16string_view image;  // the source converted character by character
    std::u16string_view converted;
    std::vector<std::string> records;
  } cases[] = {
      {u"第一句。", u"第一句。", {"第>第", "一>一", "句>句", "。>。"}},
      // A phrase of the same length, even where a unit of it comes again
      // elsewhere in the phrase put in.
      {u"軟件和", u"軟體和", {"軟>軟", "件>體", "和>和"}},
      {u"和鼠標", u"和滑鼠", {"和>和", "鼠標>滑鼠"}},
      // A phrase of another length.
      {u"內存很大", u"記憶體很大", {"內存>記憶體", "很>很", "大>大"}},
      {u"a內存", u"a記憶體", {"a>a", "內存>記憶體"}},
      // Text put in joins the word before it, or the first.
      {u"ab", u"axb", {"a>ax", "b>b"}},
      {u"ab", u"xab", {"a>xa", "b>b"}},
      // Text converted to nothing makes no word.
      {u"abc", u"ac", {"a>a", "c>c"}},
      {u"", u"", {}},
      {u"ab", u"", {}},
      {u"", u"xy", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(c.image, c.converted), c.records) << ToUtf8(c.image);
  }
}

}  // namespace
}  // namespace pellam::variants
