// The language-pair chooser's logic: which pairs are offered and enabled,
// the current pair taken from the owner, choosing with and without veto.
#include "framework/choosers/engine_chooser.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/ui/tests/chooser_test_owner.h"

namespace pellam::framework {
namespace {

using testing::AllFlagPairs;
using testing::ChooserTestOwner;
using testing::PairsOf;

// The order matters: a chooser that falls back takes the first enabled pair, and the index checks
// below count along this list.
const std::vector<std::string> kFour = {"English to Japanese", "Japanese to English",
                                        "ChineseS to Japanese", "Japanese to ChineseT"};

// Counts the changes it announces.
class CountingChooser : public EngineChooser {
 public:
  using EngineChooser::EngineChooser;
  int changes = 0;

 protected:
  // The count rises only through this hook, so it shows how often the chooser announced a change,
  // not how often it was called.
  void OnCurrentPairChanged() override { ++changes; }
};

TEST(EngineChooserTest, WithoutAnOwnerEveryCandidateIsOfferedAndTheFirstIsCurrent) {
  CountingChooser chooser(PairsOf(kFour));
  // Reset builds the list from the candidates and picks the current pair. The count of 1 below
  // shows that doing both announces a single change.
  chooser.Reset();
  EXPECT_EQ(chooser.pairs(), kFour);
  for (std::size_t i = 0; i < kFour.size(); ++i) EXPECT_TRUE(chooser.IsEnabled(i));
  EXPECT_EQ(chooser.current_pair(), "English to Japanese");
  EXPECT_EQ(chooser.changes, 1);
}

TEST(EngineChooserTest, TheOwnersStateLeavesOutGraysOrOffersEachPair) {
  ChooserTestOwner owner;
  // State 0 leaves a pair out, 1 lists it grayed and 2 lists it enabled; 3 leaves it out as well,
  // so the value is not a rising scale.
  owner.states = {{"English to Japanese", 0},
                  {"Japanese to English", 1},
                  {"ChineseS to Japanese", 3},
                  {"Japanese to ChineseT", 2}};
  EngineChooser chooser(PairsOf(kFour));
  chooser.SetOwner(&owner, false);
  ASSERT_EQ(chooser.pairs(),
            (std::vector<std::string>{"Japanese to English", "Japanese to ChineseT"}));
  // Indexes count the listed pairs, not the candidates: 0 is "Japanese to English", which stands
  // second in kFour.
  EXPECT_FALSE(chooser.IsEnabled(0));
  EXPECT_TRUE(chooser.IsEnabled(1));
  // The owner names no pair: the first enabled one, not the grayed one.
  EXPECT_EQ(chooser.current_pair(), "Japanese to ChineseT");
  EXPECT_TRUE(owner.pair_calls.empty());  // the owner is not told of the fallback
}

TEST(EngineChooserTest, TheCurrentPairIsTheOwnersOrTheFallbackWhenItThrows) {
  ChooserTestOwner owner;
  // The third candidate, so that reading the owner's pair cannot be mistaken for falling back to
  // the first.
  owner.pair = "ChineseS to Japanese";
  EngineChooser chooser(PairsOf(kFour));
  chooser.SetOwner(&owner, false);
  EXPECT_EQ(chooser.current_pair(), "ChineseS to Japanese");

  // Set after the first read: if the unforced call below asked the owner again, it would throw and
  // the fallback would show.
  owner.throw_pair = true;
  chooser.SetOwner(&owner, false);  // same owner, not forced: nothing read
  EXPECT_EQ(chooser.current_pair(), "ChineseS to Japanese");
  // Forcing reads the same owner again. Its exception stays inside the chooser, which then falls
  // back to the first pair.
  chooser.SetOwner(&owner, true);
  EXPECT_EQ(chooser.current_pair(), "English to Japanese");
}

TEST(EngineChooserTest, AFailingFilterOffersNothingAndShowsTheUnknownPair) {
  // The candidates come from a callable that may throw. Reset must absorb that and leave an empty
  // list, with the empty string as the current pair.
  EngineChooser chooser([]() -> std::vector<std::string> { throw std::runtime_error("gone"); });
  chooser.Reset();
  EXPECT_TRUE(chooser.pairs().empty());
  EXPECT_EQ(chooser.current_pair(), "");
  // Each side of an empty pair is abbreviated to a question mark, so the text keeps its usual
  // shape.
  EXPECT_EQ(chooser.ShortPairText(), "?->?");
  EXPECT_EQ(EngineChooser::PairPictureName(chooser.current_pair()), "LanguagePickerBM_Unknown");
}

TEST(EngineChooserTest, ChoosingTellsTheOwnerUnlessCurrentVetoedOrNotListed) {
  ChooserTestOwner owner;
  owner.pair = "English to Japanese";
  CountingChooser chooser(PairsOf(kFour));
  chooser.SetOwner(&owner, false);
  // Taking the owner may already have announced a change, so later counts are compared with this
  // one instead of zero.
  const int changes = chooser.changes;

  chooser.SelectPair("English to Japanese");  // already current
  chooser.SelectPair("Korean to Japanese");   // not offered
  EXPECT_TRUE(owner.pair_calls.empty());

  owner.veto = true;
  // A veto must leave all three unchanged: the calls the owner recorded, the current pair and the
  // count of changes.
  chooser.SelectPair("Japanese to English");
  EXPECT_TRUE(owner.pair_calls.empty());
  EXPECT_EQ(chooser.current_pair(), "English to Japanese");
  EXPECT_EQ(chooser.changes, changes);

  owner.veto = false;
  // The same choice now succeeds, so the earlier veto left nothing behind. It gives exactly one
  // call to the owner and one announcement.
  chooser.SelectPair("Japanese to English");
  EXPECT_EQ(owner.pair_calls, std::vector<std::string>{"Japanese to English"});
  EXPECT_EQ(chooser.current_pair(), "Japanese to English");
  EXPECT_EQ(chooser.changes, changes + 1);
}

TEST(EngineChooserTest, EveryPairOfALongListCanBeChosen) {
  ChooserTestOwner owner;
  const std::vector<std::string> pairs = AllFlagPairs();
  // Keeps the test meaningful if the list shrinks: the last pair's index is then at least 101.
  ASSERT_GT(pairs.size(), 101u);
  EngineChooser chooser(PairsOf(pairs));
  chooser.SetOwner(&owner, false);
  chooser.SelectPair(pairs.back());
  // The owner's pair and the chooser's are both checked, since a choice has to reach both.
  EXPECT_EQ(owner.pair, pairs.back());
  EXPECT_EQ(chooser.current_pair(), pairs.back());
}

TEST(EngineChooserTest, LanguagesAbbreviationsAndPictureNamesOfPairs) {
  // Both Chinese scripts shorten to C beside another language, but to CS and CT when they face
  // each other, where C->C would not tell them apart. Spanish and Swedish take two letters. A name
  // without " to " counts as both source and target, so "Japanese" gives J->J.
  struct Case {
    const char* pair;
    const char* source;
    const char* target;
    const char* short_text;
    const char* picture;
  } cases[] = {
      {"English to Japanese", "English", "Japanese", "E->J", "LanguagePickerBM_EnglishJapanese"},
      {"ChineseS to Japanese", "ChineseS", "Japanese", "C->J", "LanguagePickerBM_ChineseSJapanese"},
      {"ChineseT to Japanese", "ChineseT", "Japanese", "C->J", "LanguagePickerBM_ChineseTJapanese"},
      {"ChineseS to ChineseT", "ChineseS", "ChineseT", "CS->CT",
       "LanguagePickerBM_ChineseSChineseT"},
      {"ChineseT to ChineseS", "ChineseT", "ChineseS", "CT->CS",
       "LanguagePickerBM_ChineseTChineseS"},
      {"Spanish to Swedish", "Spanish", "Swedish", "Sp->Sw", "LanguagePickerBM_SpanishSwedish"},
      {"Japanese", "Japanese", "Japanese", "J->J", "LanguagePickerBM_JapaneseJapanese"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    EXPECT_EQ(EngineChooser::SourceLanguage(c.pair), c.source);
    EXPECT_EQ(EngineChooser::TargetLanguage(c.pair), c.target);
    EXPECT_EQ(EngineChooser::PairPictureName(c.pair), c.picture);
    // The short text is read from the current pair, unlike the static functions above, so a
    // chooser with this single candidate is reset to make it current.
    EngineChooser chooser(PairsOf({c.pair}));
    chooser.Reset();
    EXPECT_EQ(chooser.ShortPairText(), c.short_text);
  }
}

}  // namespace
}  // namespace pellam::framework
