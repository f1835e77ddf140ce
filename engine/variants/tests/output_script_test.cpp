// The Japanese to Chinese builds share one engine, whose output is Simplified
// Chinese: the Traditional build converts what the engine gives (sentences
// and alternates), the Simplified one keeps it as it comes.
#include <gtest/gtest.h>

#include <string>

#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/translation_preferences.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "platform/com/bstr.h"

namespace pellam::variants {
namespace {

using engine::CxXEngineLock;

class OutputScriptTest : public ::testing::Test {
 protected:
  // Each case reconfigures the one lock of the process, and the last leaves it on J to Cs, so the
  // J to Ct build is restored for whatever test runs next.
  void TearDown() override {
    engine::DestroyGlobalEngines();
    engine::ConfigureEngineLock(JCtEngineProfile(), engine::OpenMainEngineAndConverters());
  }
};

TEST_F(OutputScriptTest, OnlyTheTraditionalBuildConvertsTheEnginesOutput) {
  // Both rows send the same Japanese word, so a difference in the result comes from the build: 我們
  // from J to Ct, 我们 from J to Cs.
  const struct {
    const EngineProfile& profile;
    engine::EngineOpening opening;
    std::u16string suffix;
    std::u16string translation;
  } cases[] = {
      {JCtEngineProfile(), engine::OpenMainEngineAndConverters(), u"jct", u"我們"},
      {JCsEngineProfile(), OpenMainEngine(), u"jcs", u"我们"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile.pair.program);
    engine::DestroyGlobalEngines();
    engine::SetEngineProgramFolder(PELLAM_BIN_DIR);
    engine::ConfigureEngineLock(c.profile, c.opening);
    auto style = MakeComObject<engine::TranslationPreferences>(c.profile, PELLAM_BIN_DIR);
    // The system dictionary is the style's only one here, at index 0.
    ASSERT_EQ(style->put_Preference(Bstr(u"Dictionary_0").Get(),
                                    Bstr(u"builtin://System.sd" + c.suffix).Get()),
              S_OK);
    IDispatch* const preferences = static_cast<ITranslationPreferences2*>(style.Get());

    std::u16string translation;
    engine::WordAlignments words;
    // A null result means the sentence was translated without an error. The translation it fills
    // in is also the target text for the alternates below.
    EXPECT_EQ(CxXEngineLock::TranslateOneSentence(preferences, u"私たち", translation, u"", words),
              nullptr);
    EXPECT_EQ(translation, c.translation);

    CxXEngineLock guard(preferences);
    // The 3 is the length of 私たち in UTF-16 units, so the request covers the whole word.
    const auto alternates = guard.GetAlternateWords(u"私たち", 0, 3, 0, translation, 0, 0);
    // This must stop the test on an empty list, since front() needs at least one element.
    ASSERT_FALSE(alternates.empty());
    EXPECT_EQ(alternates.front().target_text, c.translation);
  }
}

}  // namespace
}  // namespace pellam::variants
