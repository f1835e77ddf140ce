// The preference table: its order, and which changes count.
#include "common/style/preference_table.h"

#include <gtest/gtest.h>

namespace pellam::engine {
namespace {

using Names = std::vector<std::u16string>;

// Plain code unit order puts "HTML" before "HandleInputEMailPrefixes", since T is 0x54 and a is
// 0x61, and capitals before small letters. U+FF21 checks that the comparison is unsigned: as a
// signed 16-bit value it would be negative and sort ahead of the letters.
TEST(PreferenceTableTest, OrdersNamesByUnsignedCodeUnitShorterPrefixFirst) {
  PreferenceTable table;
  for (const char16_t* name :
       {u"HandleInputEMailPrefixes", u"b", u"HTML", u"\uFF21", u"\u00E9", u"a", u"ab", u"A", u""}) {
    table.Put(name, u"v");
  }
  EXPECT_EQ(table.Names(), (Names{u"", u"A", u"HTML", u"HandleInputEMailPrefixes", u"a", u"ab",
                                  u"b", u"\u00E9", u"\uFF21"}));
}

TEST(PreferenceTableTest, EveryEffectiveChangeCountsOnceAndMarksDirty) {
  struct Step {
    const char* what;
    void (*apply)(PreferenceTable&);
    std::uint32_t count_after;
  };
  // The steps run in order on one table, so each count builds on the steps before it; inserting or
  // moving one shifts the counts that follow. Replace counts as one change however many entries it
  // swaps.
  const Step steps[] = {
      {"clear-all of an empty table", [](PreferenceTable& t) { t.ClearAll(); }, 0},
      {"add", [](PreferenceTable& t) { t.Put(u"A", u"1"); }, 1},
      {"same value again", [](PreferenceTable& t) { t.Put(u"A", u"1"); }, 1},
      {"new value", [](PreferenceTable& t) { t.Put(u"A", u"2"); }, 2},
      {"empty value", [](PreferenceTable& t) { t.Put(u"A", u""); }, 3},
      {"clear of a missing name", [](PreferenceTable& t) { EXPECT_FALSE(t.Clear(u"B")); }, 3},
      {"clear of a present name", [](PreferenceTable& t) { EXPECT_TRUE(t.Clear(u"A")); }, 4},
      {"replace",
       [](PreferenceTable& t) {
         t.Replace({{u"X", u"y"}});
       },
       5},
      {"replace by nothing", [](PreferenceTable& t) { t.Replace({}); }, 6},
      {"on request", [](PreferenceTable& t) { t.IncrementChangeCount(); }, 7},
  };
  PreferenceTable table;
  EXPECT_FALSE(table.dirty());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::uint32_t before = table.change_count();
    // Clearing the flag before the step makes dirty() speak for this step alone. It must then be
    // set exactly when the count moved.
    table.ClearDirty();
    step.apply(table);
    EXPECT_EQ(table.change_count(), step.count_after);
    EXPECT_EQ(table.dirty(), step.count_after != before);
  }
}

TEST(PreferenceTableTest, ValuesKeepEmbeddedNulsAndCaseMatters) {
  PreferenceTable table;
  // The explicit length of 3 is needed: built from the literal alone, the string would end at the
  // null and hold just "a".
  const std::u16string value(u"a\0b", 3);
  table.Put(u"Name", value);
  EXPECT_EQ(table.Get(u"Name"), value);
  EXPECT_EQ(table.Get(u"name"), std::nullopt);
  EXPECT_FALSE(table.Clear(u"NAME"));
}

}  // namespace
}  // namespace pellam::engine
