// Display names per direction: where each direction keeps them, the
// composite rule, reading and writing into existing "Name" keys only.
#include "framework/styles/style_name_converter.h"

#include <gtest/gtest.h>

#include "common/prefs/translation_engine_prefs_file.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

// Ends in a backslash so that an engine title can be appended directly.
const std::string kEngines = ToUtf8(kTranslationEnginePrefsKey) + "\\";

// The pivot explains the expected legs. "English to Japanese" has neither Korean nor Chinese, so
// its pivot is English and its first leg is "English to English". "ChineseS to ChineseT" pivots on
// Japanese, and neither of its legs joins English and Japanese, so it has no store. "Japanese" has
// no blank, so source and target are both empty and only the pivot shows.
TEST(StyleNameConverterTest, DirectionsFindTheirEngineKey) {
  struct Case {
    const char* direction;
    const char* first_leg;
    const char* second_leg;
    const char* engine;  // empty: no style store
  } cases[] = {
      {"English to Japanese", "English to English", "English to Japanese",
       "Pellam2020 E to J Translation Engine 17.0"},
      {"Japanese to ChineseT", "Japanese to Japanese", "Japanese to ChineseT",
       "Pellam2020 J to Ct Translation Engine 11.0"},
      {"ChineseS to English", "ChineseS to Japanese", "Japanese to English",
       "Pellam2020 J to E Translation Engine 17.0"},
      {"French to Japanese", "French to English", "English to Japanese",
       "Pellam2020 E to J Translation Engine 17.0"},
      {"ChineseS to ChineseT", "ChineseS to Japanese", "Japanese to ChineseT", ""},
      {"Japanese", " to English", "English to ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    EXPECT_EQ(StyleNameConverter::FirstLegOf(c.direction), c.first_leg);
    EXPECT_EQ(StyleNameConverter::SecondLegOf(c.direction), c.second_leg);
    // Without an engine the whole path must be empty, not just the bare prefix.
    const std::string expected = *c.engine ? kEngines + c.engine : "";
    EXPECT_EQ(StyleNameConverter::EngineKeyForDirection(c.direction), expected);
  }
}

// Creates the "Name" key of the Japanese to English engine only. The English to Japanese engine
// has no key, which the tests use as the case of a missing store key.
class StyleNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    names_ = *RegKey::Create(HKEY_CURRENT_USER,
                             ToUtf16(kEngines + "Pellam2020 J to E Translation Engine 17.0\\Name"));
  }
  void TearDown() override { RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp"); }
  RegKey names_;
  StyleNameConverter converter_;
};

TEST_F(StyleNamesTest, ReadsStoredNamesAndFallsBackToTheDefault) {
  ASSERT_EQ(names_.WriteString(u"s1", u"技術文書"), ERROR_SUCCESS);
  std::string name;
  EXPECT_TRUE(converter_.ReadStyleName("Japanese to English", "s1", name));
  EXPECT_EQ(name, "技術文書");
  // The composite direction reads the same store.
  EXPECT_EQ(converter_.GetStyleName("ChineseS to English", "s1"), "技術文書");
  // `name` still holds the text read before, so this also checks that a miss overwrites it with
  // the default name.
  EXPECT_FALSE(converter_.ReadStyleName("Japanese to English", "", name));
  EXPECT_EQ(name, StyleNameConverter::kDefaultName);
  EXPECT_EQ(converter_.GetStyleName("ChineseS to ChineseT", "s1"), "一般");
  // Written straight into the registry, because SetStyleName refuses the default style. Reading
  // has no such limit: a name stored there by other means is shown.
  ASSERT_EQ(names_.WriteString(u"", u"標準"), ERROR_SUCCESS);
  EXPECT_EQ(converter_.GetStyleName("Japanese to English", ""), "標準");
}

TEST_F(StyleNamesTest, WritesOnlyIntoExistingNameKeys) {
  // The name is 210 characters long (10 + 200) and must come back whole.
  EXPECT_TRUE(
      converter_.SetStyleName("Japanese to English", "s2", "Long name " + std::string(200, 'x')));
  EXPECT_EQ(converter_.GetStyleName("Japanese to English", "s2"),
            "Long name " + std::string(200, 'x'));
  EXPECT_FALSE(converter_.SetStyleName("Japanese to English", "", "default"));
  EXPECT_FALSE(converter_.SetStyleName("English to Japanese", "s2", "no Name key"));
  // The refused write above must not have created the engine key as a side effect.
  EXPECT_FALSE(RegKey::Open(HKEY_CURRENT_USER,
                            ToUtf16(kEngines + "Pellam2020 E to J Translation Engine 17.0")));
  EXPECT_FALSE(converter_.SetStyleName("ChineseS to ChineseT", "s2", "no store"));
}

TEST_F(StyleNamesTest, DeletesANameAndKeepsTheOthers) {
  ASSERT_TRUE(converter_.SetStyleName("Japanese to English", "a", "Shown"));
  ASSERT_TRUE(converter_.SetStyleName("Japanese to English", "b", "Other"));
  EXPECT_TRUE(converter_.DeleteStyleName("Japanese to English", "a"));
  std::string name;
  EXPECT_FALSE(converter_.ReadStyleName("Japanese to English", "a", name));
  EXPECT_EQ(converter_.GetStyleName("Japanese to English", "b"), "Other");
  // The result tells whether the name is gone, not whether this call removed it, so a second
  // delete and a missing key both answer true.
  EXPECT_TRUE(converter_.DeleteStyleName("Japanese to English", "a")) << "none is left: done";
  EXPECT_TRUE(converter_.DeleteStyleName("English to Japanese", "b")) << "no Name key";
}

TEST_F(StyleNamesTest, FindsTheIdOfADisplayName) {
  ASSERT_TRUE(converter_.SetStyleName("Japanese to English", "a", "Shown"));
  ASSERT_TRUE(converter_.SetStyleName("Japanese to English", "b", "Other"));
  EXPECT_EQ(converter_.GetStyleIdByDisplayName("Japanese to English", "Other"), "b");
  // "shown" differs from the stored "Shown" in one letter's case, and the match on display names
  // is exact.
  EXPECT_EQ(converter_.GetStyleIdByDisplayName("Japanese to English", "shown"), std::nullopt);
  EXPECT_EQ(converter_.GetStyleIdByDisplayName("English to Japanese", "Shown"), std::nullopt);
}

}  // namespace
}  // namespace pellam::framework
