// The style summary: its text for the stand-in English to Japanese engine's
// styles, for a pair without options or files of its own, and its rows.
#include "styles/app/style_summary.h"

#include "common/testing/fake_preferences.h"
#include "styles/app/tests/style_fixture.h"
#include "styles/app/user_data_kinds.h"

namespace pellam::styles {
namespace {

using engine::testing::FakePreferences;

class StyleSummaryTest : public testing::StyleFixture {};

// EXPECT is used because gtest's ASSERT macros need a function returning void. A failed lookup is
// therefore recorded here and doesn't end the test.
ComPtr<IDispatch> DefaultPreferences(const char* pair) {
  ComPtr<ITranslationEngine3> engine;
  EXPECT_EQ(framework::FindEngineForLanguagePair(pair).GetRemoteTranslationEngine().As(&engine),
            S_OK);
  ComPtr<IDispatch> prefs;
  EXPECT_EQ(engine->GetDefaultPreferences(prefs.GetAddressOf()), S_OK);
  return prefs;
}

TEST_F(StyleSummaryTest, TheEnglishToJapaneseDefaultStyleShowsOptionsAndFilesByKind) {
  const ComPtr<IDispatch> prefs = DefaultPreferences(testing::kEJ);
  const std::vector<SummaryRow> rows = SummaryRows(BuildStyleSummary(testing::kEJ, prefs.Get(), 0));
  // Guards the indexing up to rows[10]. The least count is four headings, four options and one row
  // in each of the three file sections: 4 + 4 + 3 = 11.
  ASSERT_GE(rows.size(), 11u);
  EXPECT_EQ(rows[0], (SummaryRow{kEditableOptionsImage, u"翻訳オプション"}));
  EXPECT_EQ(rows[1], (SummaryRow{kItemImage, u"　Formality　：　Polite (desu)"}));
  EXPECT_EQ(rows[2], (SummaryRow{kItemImage, u"　Proper Nouns　：　Japanese only"}));
  EXPECT_EQ(rows[3], (SummaryRow{kItemImage, u"　Roman Characters　：　Unchanged"}));
  EXPECT_EQ(rows[4],
            (SummaryRow{kItemImage, u"　Insert space between ASCII and Japanese　：　Yes"}));
  EXPECT_EQ(rows[5], (SummaryRow{kEditableUserDictsImage, u"使用しているユーザ辞書"}));
  EXPECT_EQ(rows[6].image, kItemImage);
  // Just the number prefix is compared, so the dictionary's name is free to change. With rows[7]
  // already the next heading, the section must hold exactly one dictionary.
  EXPECT_TRUE(rows[6].text.starts_with(u"　1　：　")) << ToUtf8(rows[6].text);
  EXPECT_EQ(rows[7], (SummaryRow{kTechnicalDictsImage, u"使用している専門辞書・分野辞書"}));
  EXPECT_EQ(rows[8], (SummaryRow{kItemImage, u"　使用していません。"}))
      << "the built-in system dictionary is not shown";
  EXPECT_EQ(rows[9], (SummaryRow{kEditableExamplesImage, u"使用している事例文ファイル"}));
  EXPECT_TRUE(rows[10].text.starts_with(u"　1　：　")) << ToUtf8(rows[10].text);

  // Japanese texts for the Japanese user interface.
  const std::vector<SummaryRow> japanese =
      SummaryRows(BuildStyleSummary(testing::kEJ, prefs.Get(), 1));
  // Index 1 changes the option names and values for this pair. The headings are Japanese at index
  // 0 as well.
  EXPECT_EQ(japanese[1].text, u"　文体　：　～です調");
}

TEST_F(StyleSummaryTest, AStyleWithoutDictionariesShowsEachSectionEmpty) {
  const ComPtr<IDispatch> prefs = DefaultPreferences(testing::kJE);
  // An empty list leaves nothing to sort into the user, technical or example sections, so each
  // must print its "none in use" line.
  PreferencesAccessor(prefs.Get()).SetDictionaryList({});
  const std::u16string text = BuildStyleSummary(testing::kJE, prefs.Get(), 0);
  EXPECT_NE(text.find(u"　箇条書き文の表現　：　平叙文\r\n"), std::u16string::npos);
  // This is the text before SummaryRows splits it: a one-letter marker before each heading, CRLF
  // line ends and a blank line between sections.
  EXPECT_NE(text.find(u"u使用しているユーザ辞書\r\n　使用していません。\r\n\r\n"
                      u"t使用している専門辞書・分野辞書\r\n　使用していません。\r\n\r\n"
                      u"m使用している事例文ファイル\r\n　使用していません。\r\n"),
            std::u16string::npos);
}

TEST_F(StyleSummaryTest, APairWithoutOptionsOrExampleFilesOfItsOwn) {
  const ComPtr<IDispatch> prefs = DefaultPreferences(testing::kEJ);
  // The preferences still come from the English to Japanese engine, but another pair is named. The
  // missing options therefore follow from the pair's name, not from what the preferences hold.
  const std::vector<SummaryRow> rows =
      SummaryRows(BuildStyleSummary("ChineseS to English", prefs.Get(), 0));
  // Two headings with one row each. The technical and example sections are left out altogether,
  // unlike the empty sections of the test above, which keep their headings.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (SummaryRow{kOtherOptionsImage, u"翻訳オプション"}));
  EXPECT_EQ(rows[1].text, u"　設定可能な翻訳オプションはありません。");
  EXPECT_EQ(rows[2], (SummaryRow{kOtherUserDictsImage, u"使用しているユーザ辞書"}));
  EXPECT_EQ(rows[3].image, kItemImage);
}

TEST_F(StyleSummaryTest, PreferencesWithoutEngineNamesGiveNoSummary) {
  auto fake = MakeComObject<FakePreferences>();
  // A dictionary alone is not enough for a summary. The result is an empty string, the same as for
  // null preferences.
  fake->values = {{u"Dictionary_0", u"file:///a.zdujct"}};
  EXPECT_EQ(BuildStyleSummary(testing::kEJ, fake.Get(), 0), u"");
  EXPECT_EQ(BuildStyleSummary(testing::kEJ, nullptr, 0), u"");
}

TEST(SummaryRowsTest, MarkersChooseImagesAndEmptyLinesGo) {
  const std::vector<SummaryRow> rows =
      SummaryRows(u"o1\r\nu2\r\n\r\nt3\r\nm4\r\nn5\r\nv6\r\nx8\r\n　item\r\r\nplain\nq");
  const std::vector<SummaryRow> expected = {
      {kEditableOptionsImage, u"1"}, {kEditableUserDictsImage, u"2"},
      {kTechnicalDictsImage, u"3"},  {kEditableExamplesImage, u"4"},
      {kOtherOptionsImage, u"5"},    {kOtherUserDictsImage, u"6"},
      {kOtherExamplesImage, u"8"},   {kItemImage, u"　item"},
      {kItemImage, u"plain"},        {kItemImage, u"q"},
  };
  EXPECT_EQ(rows, expected);
}

TEST(DisplayNameTest, FallbackNamesWithoutTheEngine) {
  auto fake = MakeComObject<FakePreferences>();  // kind tests by the "jct" suffixes
  const struct {
    std::u16string_view reference;
    int ui_index;
    std::u16string_view name;
  } cases[] = {
      {u"file:///Mine.zdujct", 0, u"Mine.zdujct"},
      {u"builtin://Dict/Main.sdjct", 0, u"Main"},
      {u"builtin://x.zdujct", 0, u"The User Dictionary"},
      {u"builtin://x.zdujct", 1, u"ユーザ辞書"},
      {u"builtin://x.zdmjct", 0, u"The TMA"},
      {u"builtin://x.other", 0, u"builtin://x.other"},
      {u"plain", 0, u"plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetDictionaryDisplayName(fake.Get(), c.reference, c.ui_index), c.name)
        << ToUtf8(c.reference);
  }
  EXPECT_EQ(UserDataKindName(kTmaFiles, 0), u"TMA Files");
  EXPECT_EQ(UserDataKindName(kLearningFiles, 1), u"学習データ");
  // 0x03 has two bits set and matches no single kind, so the name is empty.
  EXPECT_EQ(UserDataKindName(0x03, 0), u"");
  // Kinds combine as bits: 0x46 is 0x40 + 0x04 + 0x02. The next pair lacks 0x04, and the last has
  // 0x02 alone.
  EXPECT_EQ(UserDataKindsOfPair(testing::kEJ), 0x46);
  EXPECT_EQ(UserDataKindsOfPair("English to French"), 0x42);
  EXPECT_EQ(UserDataKindsOfPair("ChineseS to English"), 0x02);
}

}  // namespace
}  // namespace pellam::styles
