// The script conversion builds through the engine lock with the stand-in
// script libraries: each sentence is first brought into the build's source
// script, then converted as one sentence, with phrase replacement unless the
// style's "NotReplacePhrase" is set; these builds have no main engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/languages/chinese_script.h"
#include "common/testing/fake_preferences.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "platform/base/hresult_exception.h"
#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

using engine::CxXEngineLock;

struct ConversionCase {
  const char* build;
  std::u16string_view not_replace_phrase;  // empty: the style has no such value
  std::u16string_view sentence;
  std::u16string_view converted;
};

class ScriptConversionTest : public ::testing::Test {
 protected:
  void Use(const EngineProfile& profile, uint32_t source_code_page) {
    engine::DestroyGlobalEngines();
    engine::SetEngineProgramFolder(PELLAM_BIN_DIR);
    engine::ConfigureEngineLock(profile, ConvertScripts(source_code_page));
  }
  void TearDown() override {
    engine::DestroyGlobalEngines();
    engine::ConfigureEngineLock(JCtEngineProfile(), engine::OpenMainEngineAndConverters());
  }

  static std::u16string Translate(IDispatch* style, std::u16string_view sentence) {
    std::u16string translation;
    engine::WordAlignments words;
    EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style, sentence, translation, u"", words),
              nullptr);
    // The records tie the conversion to the sentence: in order, each unit
    // of both texts in exactly one record (a sentence passed through has
    // none).
    int32_t source = 0;
    int32_t target = 0;
    for (const engine::WordAlignment& word : words) {
      EXPECT_EQ(word.source_ranges().size(), 1u);
      EXPECT_EQ(word.target_ranges().size(), 1u);
      if (word.source_ranges().empty() || word.target_ranges().empty()) continue;
      EXPECT_EQ(word.source_ranges()[0].start, source);
      EXPECT_EQ(word.target_ranges()[0].start, target);
      source += word.source_ranges()[0].length;
      target += word.target_ranges()[0].length;
    }
    if (!words.empty()) {
      EXPECT_EQ(source, static_cast<int32_t>(sentence.size()));
      EXPECT_EQ(target, static_cast<int32_t>(translation.size()));
    }
    return translation;
  }
};

TEST_F(ScriptConversionTest, ConvertsWithPhrasesUnlessTheStyleSaysNot) {
  const ConversionCase cases[] = {
      {"CsCt", u"", u"软件和鼠标", u"軟體和滑鼠"},
      {"CsCt", u"0", u"软件和鼠标", u"軟體和滑鼠"},
      {"CsCt", u"1", u"软件和鼠标", u"軟件和鼠標"},
      {"CsCt", u"2", u"软件", u"軟件"},
      {"CsCt", u"no number", u"软件", u"軟體"},
      // Traditional characters become Simplified first, then the whole
      // sentence is converted: the phrase is found across both scripts.
      {"CsCt", u"", u"軟件和鼠标", u"軟體和滑鼠"},
      {"CtCs", u"", u"軟體和滑鼠", u"软件和鼠标"},
      {"CtCs", u"1", u"軟體和滑鼠", u"软体和滑鼠"},
      {"CtCs", u"", u"软體", u"软件"},
      {"CtCs", u"1", u"软體和鼠标", u"软体和鼠标"},
      // Text of no Chinese script passes as it is.
      {"CtCs", u"", u"A1, b.", u"A1, b."},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(std::string(c.build) + ": " + ToUtf8(c.sentence) + " / " +
                 ToUtf8(c.not_replace_phrase));
    const bool to_traditional = std::string_view(c.build) == "CsCt";
    Use(to_traditional ? CsCtEngineProfile() : CtCsEngineProfile(),
        to_traditional ? kSimplifiedChinese : kTraditionalChinese);
    auto style = MakeComObject<engine::testing::FakePreferences>();
    if (!c.not_replace_phrase.empty()) {
      style->values[u"NotReplacePhrase"] = std::u16string(c.not_replace_phrase);
    }
    EXPECT_EQ(Translate(style.Get(), c.sentence), c.converted);
  }
}

TEST_F(ScriptConversionTest, EmptyAndOverlongSentencesPassUnchanged) {
  Use(CsCtEngineProfile(), kSimplifiedChinese);
  auto style = MakeComObject<engine::testing::FakePreferences>();
  const std::u16string longest(600, u'软');
  EXPECT_EQ(Translate(style.Get(), longest), std::u16string(600, u'軟'));
  const std::u16string overlong(601, u'软');
  EXPECT_EQ(Translate(style.Get(), overlong), overlong);
  EXPECT_EQ(Translate(style.Get(), u""), u"");
}

TEST_F(ScriptConversionTest, WithoutAStyleThePhrasesAreReplaced) {
  Use(CtCsEngineProfile(), kTraditionalChinese);
  EXPECT_EQ(Translate(nullptr, u"軟體"), u"软件");
}

TEST_F(ScriptConversionTest, CallsThatNeedAMainEngineAreRefused) {
  Use(CsCtEngineProfile(), kSimplifiedChinese);
  auto style = MakeComObject<engine::testing::FakePreferences>();
  CxXEngineLock guard(style.Get());
  try {
    guard.GetAlternateWords(u"软件", 0, 2, 0, u"軟體", 0, 2);
    ADD_FAILURE() << "no main engine to ask";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_NOTIMPL);
  }
  EXPECT_THROW(guard.LearnChoice(u"软件", 0, 1), HresultException);
  EXPECT_THROW(guard.GetEntryDetails(), HresultException);
}

// The Simplified Chinese builds open their script converters only for a
// style that detects the dialect: otherwise a conversion finds no converter
// open under the style and leaves the text as it is.
TEST_F(ScriptConversionTest, DialectConvertersOpenOnlyWhenTheStyleDetectsTheDialect) {
  engine::DestroyGlobalEngines();
  engine::SetEngineProgramFolder(PELLAM_BIN_DIR);
  engine::ConfigureEngineLock(CsJEngineProfile(), OpenMainEngineAndDialectConverters());
  for (const auto& [detect, converted] :
       {std::pair{u"1", u"软件"}, std::pair{u"0", u"軟件"}, std::pair{u"", u"軟件"}}) {
    SCOPED_TRACE(ToUtf8(detect));
    auto style = MakeComObject<engine::testing::FakePreferences>();
    style->values[u"AutoDetectDialect"] = detect;
    CxXEngineLock guard(style.Get());
    EXPECT_EQ(guard.ConvertScript(u"軟件", kSimplifiedChinese), converted);
  }
}

}  // namespace
}  // namespace pellam::variants
