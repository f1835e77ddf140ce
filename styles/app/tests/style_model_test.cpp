// The style model against the stand-in English to Japanese engine: styles
// loaded from the store with their descriptive values, looked up as the
// registry compares names.
#include "styles/app/style_model.h"

#include "styles/app/tests/style_fixture.h"

namespace pellam::styles {
namespace {

// Saves styles of the English to Japanese engine, loads them into an EnginePrefsMap with that
// engine and its title, and checks what the map returns by index and by name. The store is emptied
// before each test, so the expected counts hold only what the test saved itself. Load must come
// before the lookups, and its title must be the one Engine() returned, since SaveStyle files the
// records under it.
class StyleModelTest : public testing::StyleFixture {
 protected:
  void SetUp() override { DeleteAllStyles(); }
};

TEST_F(StyleModelTest, LoadsEveryStoredStyleWithItsDescriptiveValues) {
  SaveStyle(testing::kEJ, "");
  SaveStyle(testing::kEJ, "Work", [](PreferencesAccessor& style) {
    style.SetPreferenceA("PreferencesAuthor", "Ann");
    style.SetPreferenceA("PreferencesComments", "for work");
    style.SetPreferenceA("PreferencesCreateDTM", "30000000:0");
  });
  SaveStyle(testing::kEJ, "Ａｂ");
  std::string title;
  const ComPtr<IDispatch> engine = Engine(testing::kEJ, &title);

  EnginePrefsMap styles;
  ASSERT_TRUE(styles.Load(engine.Get(), title));
  ASSERT_EQ(styles.count(), 3u);
  EXPECT_EQ(styles.IdAt(0), "");
  EXPECT_EQ(styles.IdAt(1), "Work");
  EXPECT_EQ(styles.IdAt(2), "Ａｂ");
  // One past the last index yields an empty id, not a failure, so callers must compare with
  // count() to tell the end.
  EXPECT_EQ(styles.IdAt(3), "") << "an index equal to the count";

  const PreferencesData* work = styles.Find("Work");
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->author(), "Ann");
  EXPECT_EQ(work->FieldText("PreferencesComments"), "for work");
  EXPECT_EQ(work->FieldText("OptionName"), "Work");
  EXPECT_NE(work->FieldText("PreferencesCreateDTM"), "");
  EXPECT_EQ(work->FieldText("Unknown"), "");
  EXPECT_EQ(styles.Find("")->FieldText("PreferencesCreateDTM"), "") << "no creation time";
  // Work was saved without a change to Politeness, so the value read here is the engine's own
  // default.
  EXPECT_EQ(PreferencesAccessor(styles.FindPreferences("Work")).GetPreferenceA("Politeness"),
            "Desu")
      << "the record is loaded into the engine's preferences";
}

TEST_F(StyleModelTest, LookupsCompareAsTheRegistryCompares) {
  SaveStyle(testing::kEJ, "Work");
  SaveStyle(testing::kEJ, "Ａｂ");
  std::string title;
  const ComPtr<IDispatch> engine = Engine(testing::kEJ, &title);
  EnginePrefsMap styles;
  ASSERT_TRUE(styles.Load(engine.Get(), title));
  // Letter case is ignored for full-width letters too, but width is not: half-width "Ab" does not
  // find "Ａｂ". A prefix such as "Wor" finds nothing, and a hit reports the id as it was saved, not
  // as it was asked.
  const struct {
    const char* asked;
    const char* found;  // null: none
  } cases[] = {
      {"Work", "Work"}, {"WORK", "Work"}, {"work", "Work"}, {"ａｂ", "Ａｂ"},
      {"ＡＢ", "Ａｂ"}, {"Ab", nullptr},  {"Wor", nullptr},
  };
  for (const auto& c : cases) {
    const PreferencesData* data = styles.Find(c.asked);
    if (!c.found) {
      EXPECT_EQ(data, nullptr) << c.asked;
    } else {
      ASSERT_NE(data, nullptr) << c.asked;
      EXPECT_EQ(data->id(), c.found) << c.asked;
    }
  }
}

TEST_F(StyleModelTest, AnEngineWithoutItsInterfaceLoadsNothing) {
  EnginePrefsMap styles;
  EXPECT_FALSE(styles.Load(nullptr, "Pellam2020 E to J Translation Engine"));
  EXPECT_EQ(styles.count(), 0u);
}

}  // namespace
}  // namespace pellam::styles
