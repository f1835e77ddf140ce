// The markup road of the builds beside the reference one, each a minimal
// case of a page that came back changed: inline markup stays around the
// words of a romanisation and of a script conversion. (This process carries
// the reference build's scheme, which serves the script builds here.)
#include <gtest/gtest.h>

#include <string>

#include "common/languages/chinese_script.h"
#include "engine/server/markup/cxx_sgml_translation_chain_helper.h"
#include "engine/server/translation_preferences.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/recording_client_objects.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "platform/com/bstr.h"
#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

class MarkupRoadBuildsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine::DestroyGlobalEngines();
    engine::ConfigureEngineLock(JCtEngineProfile(), engine::OpenMainEngineAndConverters());
  }
};

TEST_F(MarkupRoadBuildsTest, InlineMarkupStaysAroundItsWords) {
  const struct {
    const char* what;
    const EngineProfile& profile;
    engine::EngineOpening opening;
    std::u16string_view input;
    std::u16string_view output;
  } cases[] = {
      // The spaces the romanisation puts between words belong to no word:
      // they keep the markup of the word before them. Characters the scheme
      // names are written as its references.
      {"a romanised word in emphasis", CsEEngineProfile(), RomanisePinyin(),
       u"<p>我们<em>在</em>北京。</p>", u"<p>wǒ men <em>z&agrave;i </em>běi jīng。 </p>"},
      {"romanised Chinese beside ASCII in a link", CsEEngineProfile(), RomanisePinyin(),
       u"<p>见<a href=\"x\">RT-11</a>手册</p>",
       u"<p>ji&agrave;n  <a href=\"x\">RT-11 </a>shǒu c&egrave;  </p>"},
      {"two sentences converted to Traditional", CsCtEngineProfile(),
       ConvertScripts(kSimplifiedChinese), u"<p>第一句。第二句。</p>", u"<p>第一句。第二句。</p>"},
      {"a converted phrase in a link", CsCtEngineProfile(), ConvertScripts(kSimplifiedChinese),
       u"<p>请看<a href=\"m\">镜像站点</a>和软件。</p>",
       u"<p>請看<a href=\"m\">映象站點</a>和軟體。</p>"},
      {"a converted phrase in emphasis", CtCsEngineProfile(), ConvertScripts(kTraditionalChinese),
       u"<p>用<em>滑鼠</em>。</p>", u"<p>用<em>鼠标</em>。</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::DestroyGlobalEngines();
    engine::SetEngineProgramFolder(PELLAM_BIN_DIR);
    engine::ConfigureEngineLock(c.profile, c.opening);
    auto style = MakeComObject<engine::TranslationPreferences>(c.profile, PELLAM_BIN_DIR);
    ASSERT_EQ(style->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()), S_OK);
    const auto sink = MakeComObject<engine::testing::PlainRecordingSink>();
    engine::CxXSGMLTranslationChainHelper helper(
        chain::testing::ChunkSource::Split(c.input, 5).Get(),
        static_cast<ITranslationPreferences2*>(style.Get()), sink.Get(), nullptr, {}, nullptr);
    helper.Run();
    EXPECT_EQ(ToUtf8(sink->text()), ToUtf8(c.output));
  }
}

}  // namespace
}  // namespace pellam::variants
