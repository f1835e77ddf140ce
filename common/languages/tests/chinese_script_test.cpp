#include "common/languages/chinese_script.h"

#include <gtest/gtest.h>

namespace pellam::engine {
namespace {

TEST(ChineseScriptTest, ClassifiesSingleCharactersAndTexts) {
  // A character a code page lacks becomes one replacement byte, which fits.
  const std::pair<std::u16string_view, UINT> cases[] = {
      {u"們", 950},                    // 936 holds it only outside its Chinese ranges
      {u"書", 950},     {u"们", 0},    // 950 lacks it
      {u"我", 0},                      // in both code pages' Chinese ranges
      {u"a", 0},        {u"の", 932},  // kana wins over everything
      {u"我们の", 932},
  };
  for (const auto& [text, script] : cases) {
    EXPECT_EQ(ClassifyChineseScript(text), script) << static_cast<int>(text[0]);
  }
}

TEST(ChineseScriptTest, KanaRangeIsExact) {
  EXPECT_TRUE(ContainsKana(u"\u3041"));
  EXPECT_TRUE(ContainsKana(u"ab\u30FE"));
  EXPECT_FALSE(ContainsKana(u"\u3040\u30FF"));
  EXPECT_FALSE(ContainsKana(u""));
}

}  // namespace
}  // namespace pellam::engine
