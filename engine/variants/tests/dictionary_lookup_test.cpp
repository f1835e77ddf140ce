// Exact look-ups of user words by their spelling in each build with user
// dictionaries: a headword written in kana, which the Japanese-source
// builds look up by reading, is found by its spelling as well as by its
// reading, and an entry both keys find comes once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/translation_preferences.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profile.h"
#include "engine/variants/engine_profiles.h"
#include "platform/com/bstr.h"
#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

using engine::CxXEngineLock;
using engine::UDWordEntry;

struct Build {
  const EngineProfile& (*profile)();
  engine::EngineOpening (*opening)();
  std::u16string_view user;
};

class DictionaryLookupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine::DestroyGlobalEngines();
    engine::ConfigureEngineLock(JCtEngineProfile(), engine::OpenMainEngineAndConverters());
  }
};

TEST_F(DictionaryLookupTest, KanaHeadwordsAreFoundByTheirSpelling) {
  // The Simplified Chinese to English build keeps no user words and the
  // script converters have no dictionaries.
  const Build builds[] = {
      {JCtEngineProfile, engine::OpenMainEngineAndConverters, u"file:///Kana.zdujct"},
      {JCsEngineProfile, OpenMainEngine, u"file:///Kana.zdujcs"},
      {CtJEngineProfile, engine::OpenMainEngineAndConverters, u"file:///Kana.zductj"},
      {CsJEngineProfile, OpenMainEngineAndDialectConverters, u"file:///Kana.zducsj"},
  };
  for (const Build& build : builds) {
    const EngineProfile& profile = build.profile();
    SCOPED_TRACE(profile.pair.program);
    engine::DestroyGlobalEngines();
    engine::SetEngineProgramFolder(PELLAM_BIN_DIR);
    engine::ConfigureEngineLock(profile, build.opening());
    auto style = MakeComObject<engine::TranslationPreferences>(profile, PELLAM_BIN_DIR);
    ComPtr<ITranslationPreferences2> face(static_cast<ITranslationPreferences2*>(style.Get()));
    face->put_Preference(Bstr(u"Dictionary_0").Get(), Bstr(build.user).Get());
    CxXEngineLock guard(face.Get());
    const UDWordEntry coffee{u"コーヒー", u"", 1, u"咖啡", u"Noun"};
    const UDWordEntry cat{u"ネコ", u"ねこ", 1, u"咪", u"Noun"};
    const UDWordEntry same{u"カナ", u"カナ", 1, u"假名", u"Noun"};
    for (const UDWordEntry& word : {coffee, cat, same}) ASSERT_TRUE(guard.AddWord(word));
    const struct {
      std::u16string_view asked;
      std::vector<UDWordEntry> found;
    } cases[] = {
        {u"コーヒー", {coffee}},
        {u"ネコ", {cat}},
        {u"カナ", {same}},
        {u"コー", {}},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(guard.LookupDictionary(c.asked, true), c.found) << ToUtf8(c.asked);
    }
    // The reading still finds its word where the build looks up by reading.
    EXPECT_EQ(guard.LookupDictionary(u"ねこ", true).size(),
              profile.japanese_source_words ? 1u : 0u);
    for (const UDWordEntry& word : {coffee, cat, same}) EXPECT_TRUE(guard.DeleteWord(word));
  }
}

}  // namespace
}  // namespace pellam::variants
