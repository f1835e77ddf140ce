// Word choice, script detection and dictionary scripts of the Chinese to
// Japanese builds over the stand-in libraries: applying an alternate teaches
// the engine and translates the sentence again inside its outer white space,
// learning alone does nothing, the script detector takes a text both scripts
// share as the build's own, and the Traditional build's dictionary words are
// shown Traditional and kept Simplified.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/chain/words/word_alignment_arrays.h"
#include "engine/server/alternate_words_info_object.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/translation_preferences.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "platform/com/bstr.h"
#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

using engine::AlternateWordsInfoObject;
using engine::CxXEngineLock;

// The ten arrays of FancyGenerateChosenInflection, owned by the test.
struct Arrays {
  std::array<VARIANT, engine::kWordArrayCount> values{};
  ~Arrays() {
    for (VARIANT& v : values) VariantClear(&v);
  }
  VARIANT* operator[](std::size_t i) { return &values[i]; }
  engine::WordArrayVariants all() {
    engine::WordArrayVariants a{};
    for (std::size_t i = 0; i < engine::kWordArrayCount; ++i) a[i] = &values[i];
    return a;
  }
};

class WordChoiceTest : public ::testing::Test {
 protected:
  void Serve(const EngineProfile& profile, engine::EngineOpening opening) {
    engine::DestroyGlobalEngines();
    engine::SetEngineProgramFolder(PELLAM_BIN_DIR);
    engine::ConfigureEngineLock(profile, std::move(opening));
  }
  void TearDown() override {
    engine::DestroyGlobalEngines();
    engine::ConfigureEngineLock(JCtEngineProfile(), engine::OpenMainEngineAndConverters());
  }

  // A style of `profile` with a user dictionary of its own before the
  // system dictionary.
  static ComPtr<ITranslationPreferences2> NewStyle(const EngineProfile& profile,
                                                   std::u16string_view user,
                                                   std::u16string_view detect = u"0") {
    auto style = MakeComObject<engine::TranslationPreferences>(profile, PELLAM_BIN_DIR);
    ComPtr<ITranslationPreferences2> face(static_cast<ITranslationPreferences2*>(style.Get()));
    face->put_Preference(Bstr(u"Dictionary_0").Get(), Bstr(user).Get());
    face->put_Preference(Bstr(u"Dictionary_1").Get(),
                         Bstr(profile.default_dictionaries.back()).Get());
    face->put_Preference(Bstr(u"AutoDetectDialect").Get(), Bstr(detect).Get());
    return face;
  }

  static HRESULT Fancy(IAlternateWordsInfo2& object, std::u16string_view sentence, INT idx,
                       Bstr& translation, Arrays& a) {
    const Bstr source(sentence);
    BSTR raw = translation.Detach();
    const HRESULT hr = object.FancyGenerateChosenInflection(
        source.Get(), 0, 0, a[0], a[1], a[2], a[3], a[4], a[5], idx, &raw, a[6], a[7], a[8], a[9]);
    translation = Bstr::Adopt(raw);
    return hr;
  }
};

TEST_F(WordChoiceTest, ApplyingAChoiceTeachesItAndTranslatesAgainInsideTheOuterSpace) {
  Serve(CtJEngineProfile(), engine::OpenMainEngineAndConverters());
  const auto style = NewStyle(CtJEngineProfile(), u"file:///Choice.zductj");
  {
    // A user word with two translations: the engine takes the first.
    CxXEngineLock guard(style.Get());
    ASSERT_TRUE(guard.AddWord({u"貓熊", u"", 1, u"パンダ;大熊猫", u"Noun"}));
  }
  const std::u16string sentence = u"我喜歡貓熊";
  const ComPtr<IDispatch> made =
      AlternateWordsInfoObject::Generate({style.Get(), sentence, 3, 5, 1, u"パンダ", 0, 0});
  const auto object = static_cast<IAlternateWordsInfo2*>(made.Get());
  UINT count = 0;
  ASSERT_EQ(object->get_count(&count), S_OK);
  ASSERT_EQ(count, 2u);

  // Learning alone does nothing, whatever the index.
  for (const INT idx : {1, 1000, -1}) EXPECT_EQ(object->LearnChoice(idx), S_OK);
  std::u16string before;
  engine::WordAlignments words;
  EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), sentence, before, u"", words),
            nullptr);
  EXPECT_NE(before.find(u"パンダ"), std::u16string::npos);

  Arrays a;
  Bstr translation(u"old");
  ASSERT_EQ(Fancy(*object, u"  " + sentence + u"\t", 1, translation, a), S_OK);
  const std::u16string chosen(translation.view());
  EXPECT_TRUE(chosen.starts_with(u"  ")) << ToUtf8(chosen);
  EXPECT_TRUE(chosen.ends_with(u"\t")) << ToUtf8(chosen);
  EXPECT_NE(chosen.find(u"大熊猫"), std::u16string::npos) << ToUtf8(chosen);
  // The word records are the new translation's, behind the leading space.
  const engine::WordAlignments records = engine::VariantArraysToRanges(a.all());
  ASSERT_FALSE(records.empty());
  for (const engine::WordAlignment& record : records) {
    EXPECT_GE(record.source_ranges().front().start, 2);
    EXPECT_GE(record.target_ranges().front().start, 2);
  }

  // The object keeps its sentence: a second choice applies as well, and a
  // tab inside the sentence is translated as a space.
  Bstr again;
  Arrays b;
  ASSERT_EQ(Fancy(*object, u"我喜歡\t貓熊", 0, again, b), S_OK);
  std::u16string spaced;
  {
    CxXEngineLock guard(style.Get());
    ASSERT_EQ(guard.TranslateWithEngine(u"我喜歡 貓熊", spaced, u"", words), nullptr);
  }
  EXPECT_EQ(again.view(), spaced);
  EXPECT_NE(spaced.find(u"パンダ"), std::u16string::npos);
}

TEST_F(WordChoiceTest, WhiteSpaceOnlyAndARefusedIndexLeaveWhatTheyShould) {
  Serve(CsJEngineProfile(), OpenMainEngineAndDialectConverters());
  const auto style = NewStyle(CsJEngineProfile(), u"file:///Choice.zducsj");
  {
    CxXEngineLock guard(style.Get());
    ASSERT_TRUE(guard.AddWord({u"熊猫", u"", 1, u"パンダ;大熊猫", u"Noun"}));
  }
  const ComPtr<IDispatch> made =
      AlternateWordsInfoObject::Generate({style.Get(), u"熊猫", 0, 2, 1, u"パンダ", 0, 0});
  const auto object = static_cast<IAlternateWordsInfo2*>(made.Get());

  Arrays blank;
  Bstr translation(u"old");
  ASSERT_EQ(Fancy(*object, u" \t ", 0, translation, blank), S_OK);
  EXPECT_EQ(translation.view(), u" \t ");
  EXPECT_TRUE(engine::VariantArraysToRanges(blank.all()).empty());

  // An index equal to the count is refused and changes nothing.
  const engine::WordAlignments words{
      engine::WordAlignment({{0, 2}}, {{0, 3}}, engine::WordAttributes{0, 1, 1, 1})};
  Arrays kept;
  engine::RangesToVariantArrays(words, kept.all());
  Bstr untouched(u"パンダ");
  EXPECT_EQ(Fancy(*object, u"熊猫", 2, untouched, kept), E_INVALIDARG);
  EXPECT_EQ(untouched.view(), u"パンダ");
  ASSERT_EQ(engine::VariantArraysToRanges(kept.all()).size(), 1u);
}

TEST_F(WordChoiceTest, ScriptDetectionTakesASharedTextAsTheBuildsOwn) {
  const struct {
    const EngineProfile& profile;
    std::u16string_view user;
    UINT shared;
  } builds[] = {
      {CtJEngineProfile(), u"file:///Detect.zductj", 950},
      {CsJEngineProfile(), u"file:///Detect.zducsj", 936},
  };
  for (const auto& build : builds) {
    SCOPED_TRACE(build.profile.pair.program);
    Serve(build.profile, build.profile.sentence_source_code_page == 950
                             ? engine::OpenMainEngineAndConverters()
                             : OpenMainEngineAndDialectConverters());
    const auto style = NewStyle(build.profile, build.user, u"1");
    CxXEngineLock guard(style.Get());
    EXPECT_EQ(guard.DetectChineseScript(u"我們の貓"), 932u);  // kana, whatever else
    EXPECT_EQ(guard.DetectChineseScript(u"软件"), 936u);
    EXPECT_EQ(guard.DetectChineseScript(u"中文"), build.shared);
  }
}

TEST_F(WordChoiceTest, TraditionalDictionaryWordsAreKeptSimplifiedAndShownTraditional) {
  Serve(CtJEngineProfile(), engine::OpenMainEngineAndConverters());
  const auto style = NewStyle(CtJEngineProfile(), u"file:///Scripts.zductj");
  CxXEngineLock guard(style.Get());
  ASSERT_TRUE(guard.AddWord({u"貓熊", u"", 1, u"パンダ", u"Noun"}));
  const engine::UDWordEntry shown{u"貓熊", u"", 1, u"パンダ", u"Noun"};
  for (const std::u16string_view asked : {u"貓熊", u"猫熊"}) {
    const std::vector<engine::UDWordEntry> found = guard.LookupDictionary(asked, true);
    ASSERT_EQ(found.size(), 1u) << ToUtf8(asked);
    EXPECT_EQ(found[0], shown);
  }
  const std::vector<engine::UDWordEntry> walked = guard.GetEntryDetails();
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].headword, u"貓熊");
  // The engine has the word in its own script.
  std::u16string translation;
  engine::WordAlignments words;
  ASSERT_EQ(guard.TranslateWithEngine(u"猫熊", translation, u"", words), nullptr);
  EXPECT_EQ(translation, u"パンダ");
  EXPECT_TRUE(guard.DeleteWord({u"貓熊", u"", 0, u"", u""}));
  EXPECT_TRUE(guard.LookupDictionary(u"猫熊", true).empty());
}

}  // namespace
}  // namespace pellam::variants
