/*
 * Checks the alternates object in two ways: built directly from word pairs, for index checks,
 * matching and replacement of a word in a translation, and through the engine fixture, for
 * generating alternates and learning a choice. Made builds the object for the direct tests, while
 * Arrays and Fancy carry the word arrays and the translation through the replacement call and
 * back, so that a test can compare them before and after. The learning test depends on its order:
 * alternates are generated, one is learned, and later translations show the effect.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/chain/words/word_alignment_arrays.h"
#include "engine/server/alternate_words_info_object.h"
#include "engine/server/tests/engine_binding_fixture.h"

namespace pellam::engine {
namespace {

// The alternates of one word, made directly.
ComPtr<AlternateWordsInfoObject> Made(
    std::vector<std::pair<std::u16string, std::u16string>> words) {
  std::vector<AltWordInfo_X> alternates;
  for (auto& [source, target] : words) {
    AltWordInfo_X info;
    info.source_text = source;
    info.target_text = target;
    // Fixed values that the replacement test finds again in the changed word: target_pos 2 and
    // dict_id 7.
    info.source_pos = 1;
    info.target_pos = 2;
    info.dict_id = 7;
    alternates.push_back(info);
  }
  return MakeComObject<AlternateWordsInfoObject>(nullptr, u"", 0, std::move(alternates));
}

TEST(AlternateWordsInfoObjectTest, GettersCheckTheIndex) {
  const auto object = Made({{u"ab", u"x"}, {u"ab", u"yy"}});
  UINT count = 0;
  EXPECT_EQ(object->get_count(&count), S_OK);
  EXPECT_EQ(count, 2u);
  Bstr text;
  EXPECT_EQ(object->GetTrgText(1, text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"yy");
  // Both indexes lie just outside the two alternates. After the refused call the string is null,
  // not the "yy" read before.
  for (const INT bad : {-1, 2}) {
    EXPECT_EQ(object->GetSrcText(bad, text.Receive()), E_INVALIDARG);
    EXPECT_TRUE(text.IsNull());
  }
  LONG enabled = 0;
  // Disabling alternate 0 must not touch alternate 1, which keeps its initial state of 1.
  EXPECT_EQ(object->EnableAlternate(0, 0), S_OK);
  EXPECT_EQ(object->GetEnabled(0, &enabled), S_OK);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(object->GetEnabled(1, &enabled), S_OK);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(object->EnableAlternate(5, 1), E_INVALIDARG);
}

TEST(AlternateWordsInfoObjectTest, CheckWordMatchesComparesWithTheFirstAlternate) {
  const auto object = Made({{u"Word", u"Target"}, {u"other", u"x"}});
  struct Case {
    const char16_t* source;
    const char16_t* target;
    LONG any;
    LONG exact;
    LONG result;
  };
  // With `any` set the target is left out of the comparison, and `exact` makes case count: "word"
  // with "zzz" matches Word/Target under `any` alone, but not with `exact` as well. The last case
  // equals the second alternate, which is not compared, and so gives 0.
  const Case cases[] = {
      {u"word", u"zzz", 1, 0, 1},    {u"word", u"zzz", 1, 1, 0},    {u"Word", u"Target", 0, 1, 1},
      {u"Word", u"target", 0, 1, 0}, {u"WORD", u"TARGET", 0, 0, 1}, {u"other", u"x", 1, 0, 0},
  };
  for (const Case& c : cases) {
    const Bstr source(c.source);
    const Bstr target(c.target);
    LONG result = -1;
    EXPECT_EQ(
        object->CheckWordMatches(source.Get(), 0, target.Get(), 0, 0, c.any, c.exact, &result),
        S_OK);
    EXPECT_EQ(result, c.result) << std::string(c.source, c.source + 1);
  }
  LONG result = 0;
  // Without alternates there is no first one to compare with, so the call fails instead of
  // answering 0.
  EXPECT_EQ(Made({})->CheckWordMatches(nullptr, 0, nullptr, 0, 0, 1, 1, &result), E_FAIL);
}

// The ten arrays of FancyGenerateChosenInflection, owned by the test.
struct Arrays {
  // Value-initialised to VT_EMPTY, so the destructor may clear entries that were never filled.
  std::array<VARIANT, kWordArrayCount> values{};
  ~Arrays() {
    for (VARIANT& v : values) VariantClear(&v);
  }
  VARIANT* operator[](std::size_t i) { return &values[i]; }
  WordArrayVariants all() {
    WordArrayVariants a{};
    for (std::size_t i = 0; i < kWordArrayCount; ++i) a[i] = &values[i];
    return a;
  }
};

HRESULT Fancy(AlternateWordsInfoObject& object, std::u16string_view sentence, INT start, INT end,
              INT idx, Bstr& translation, Arrays& a) {
  const Bstr source(sentence);
  // The string goes out as a raw BSTR, which the call may replace, and is taken back afterwards
  // whether the call succeeded or not, so it is neither leaked nor freed twice.
  BSTR raw = translation.Detach();
  const HRESULT hr =
      object.FancyGenerateChosenInflection(source.Get(), start, end, a[0], a[1], a[2], a[3], a[4],
                                           a[5], idx, &raw, a[6], a[7], a[8], a[9]);
  translation = Bstr::Adopt(raw);
  return hr;
}

TEST(AlternateWordsInfoObjectTest, ChosenInflectionReplacesTheWordAndMovesLaterRanges) {
  // Source "ABC": A -> "xx" at 0, B -> "yy" at 2, C -> "z" at 4.
  const WordAlignments words{WordAlignment({{0, 1}}, {{0, 2}}, WordAttributes{0, 1, 1, 1}),
                             WordAlignment({{1, 1}}, {{2, 2}}, WordAttributes{0, 1, 1, 1}),
                             WordAlignment({{2, 1}}, {{4, 1}}, WordAttributes{0, 1, 1, 1})};
  const auto object = Made({{u"B", u"four"}});
  Arrays a;
  RangesToVariantArrays(words, a.all());
  Bstr translation(u"xxyyz");
  // Source 1 to 2 is "B", whose target range is {2, 2}. "four" is two units longer than "yy", so C
  // moves from 4 to 6 while A, which stands before the change, stays at 0.
  ASSERT_EQ(Fancy(*object, u"ABC", 1, 2, 0, translation, a), S_OK);
  EXPECT_EQ(translation.view(), u"xxfourz");
  const WordAlignments back = VariantArraysToRanges(a.all());
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].target_ranges()[0], (TextRange{0, 2}));
  EXPECT_EQ(back[1].target_ranges()[0], (TextRange{2, 4}));
  EXPECT_EQ(back[2].target_ranges()[0], (TextRange{6, 1}));
  EXPECT_EQ(back[1].GetDictID(), 7);
  EXPECT_EQ(back[1].GetTargetPOS(), 2);
}

TEST(AlternateWordsInfoObjectTest, ChosenInflectionRefusesBadWordsAndLeavesArgumentsUntouched) {
  // The second word's target range ends at 2 + 9 = 11, past the four units of "xxyy". The last
  // case picks that word to reach the bad range.
  const WordAlignments words{WordAlignment({{0, 1}}, {{0, 2}}, WordAttributes{0, 1, 1, 1}),
                             WordAlignment({{1, 1}}, {{2, 9}}, WordAttributes{0, 1, 1, 1})};
  const auto object = Made({{u"A", u"q"}});
  struct Case {
    const char* name;
    INT start;
    INT end;
    INT idx;
  };
  const Case cases[] = {
      {"outside every source range", 5, 6, 0},          {"word end beyond the sentence", 0, 40, 0},
      {"word end before its start", 0, -3, 0},          {"invalid alternate", 0, 1, 3},
      {"target range beyond the translation", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arrays a;
    RangesToVariantArrays(words, a.all());
    Bstr translation(u"xxyy");
    EXPECT_EQ(Fancy(*object, u"AB", c.start, c.end, c.idx, translation, a), E_INVALIDARG);
    EXPECT_EQ(translation.view(), u"xxyy");
    // Read back to show that a refused call leaves no half-changed arrays behind either.
    const WordAlignments kept = VariantArraysToRanges(a.all());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].target_ranges()[0], (TextRange{2, 9}));
  }
}

// --- Alternates and learning over the stand-in library ----------------------

TEST_F(EngineBindingTest, AlternatesOfAWordAndLearningTheChoice) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///System.sdjct"}, u"file:///Learn.lrnjct");
  const std::u16string sentence = u" 彼女は学生です";
  // The leading space puts the word 彼女 at units 1 to 3.
  const AlternateWordRequest request{style.Get(), sentence, 1, 3, 1, u"她", 0, 0};
  const ComPtr<IDispatch> made = AlternateWordsInfoObject::Generate(request);
  // The raw pointer borrows the reference that `made` holds, so it is good only while `made`
  // lives.
  auto* object =
      static_cast<AlternateWordsInfoObject*>(static_cast<IAlternateWordsInfo2*>(made.Get()));
  UINT count = 0;
  ASSERT_EQ(object->get_count(&count), S_OK);
  ASSERT_EQ(count, 2u);
  Bstr text;
  EXPECT_EQ(object->GetSrcText(0, text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"彼女");
  EXPECT_EQ(object->GetTrgText(1, text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"女朋友");
  UINT dict_id = 0;
  EXPECT_EQ(object->GetDictID(0, &dict_id), S_OK);
  EXPECT_EQ(dict_id, 0u);

  EXPECT_EQ(object->LearnChoice(1), S_OK);
  std::u16string translation;
  WordAlignments words;
  // Translated afresh after LearnChoice(1): the result is now alternate 1.
  EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), u"彼女", translation, u"", words),
            nullptr);
  EXPECT_EQ(translation, u"女朋友");

  // A choice beyond the alternates changes nothing of what was learned.
  EXPECT_EQ(object->LearnChoice(2), E_INVALIDARG);
  CxXEngineLock guard(style.Get());
  // Tries one index past the two alternates and one below zero; the translation that follows must
  // still give the learned word.
  guard.LearnChoice(sentence, 1, 2);
  guard.LearnChoice(sentence, 1, -1);
  EXPECT_EQ(guard.TranslateWithEngine(u"彼女", translation, u"", words), nullptr);
  EXPECT_EQ(translation, u"女朋友");

  // A position no word covers has no alternates, nor has a word the engine
  // passes through untranslated; an empty sentence neither.
  EXPECT_TRUE(guard.GetAlternateWords(u"彼女", 5, 6, 0, u"", 0, 0).empty());
  EXPECT_TRUE(guard.GetAlternateWords(u"彼女 xyz", 3, 6, 0, u"", 0, 0).empty());
  const AlternateWordRequest empty{style.Get(), u"", 0, 0, 0, u"", 0, 0};
  const ComPtr<IDispatch> none = AlternateWordsInfoObject::Generate(empty);
  // An empty sentence still yields an object, one that counts 0 alternates, and not a null
  // pointer.
  EXPECT_EQ(static_cast<IAlternateWordsInfo2*>(none.Get())->get_count(&count), S_OK);
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace pellam::engine
