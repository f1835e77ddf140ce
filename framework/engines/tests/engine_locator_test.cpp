// The engine locator, the language-pair filter and the engine configurations
// against the stand-in locator and filter servers, with the JCt engine server
// registered, a second version of it and a pair whose engine is missing
// written by the test, and a fake composite locator on the wild-card road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/app/app_exceptions.h"
#include "framework/engines/engine_config.h"
#include "framework/engines/language_pair_filter.h"
#include "framework/engines/translation_engine_locator.h"
#include "interfaces/engine_pairs.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

using Texts = std::vector<std::u16string>;

// Each engine version has a subkey here, named by the engine's name, a space and the version.
constexpr std::u16string_view kEnginesKey =
    u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines";
constexpr std::u16string_view kJct = u"Pellam2020 J to Ct Translation Engine";
constexpr std::u16string_view kComposite = u"Pellam2020 Composite S to K Translation Engine";

// A failed ASSERT returns from this function only; the commands the caller still has to run are
// run all the same.
void RunProgram(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Writes one engine's subkey, the way an installed engine would appear to the locator. A wild_card
// of 0 leaves the WildCard value out altogether instead of writing a zero.
void WriteEntry(std::u16string_view name, std::u16string_view source, std::u16string_view target,
                std::u16string_view progid, DWORD wild_card = 0) {
  auto key = RegKey::Create(HKEY_LOCAL_MACHINE,
                            std::u16string(kEnginesKey) + u"\\" + std::u16string(name));
  ASSERT_TRUE(key);
  ASSERT_EQ(key->WriteString(u"SourceLanguage", source), 0);
  ASSERT_EQ(key->WriteString(u"TranslationLanguage", target), 0);
  ASSERT_EQ(key->WriteString(u"TranslationEngine", progid), 0);
  if (wild_card) {
    ASSERT_EQ(key->WriteDword(u"WildCard", wild_card), 0);
  }
}

// googletest runs the inherited SetUpTestSuite again for the derived EngineConfigTest, so each
// step must bear repeating. A second CoInitializeEx on the thread with the same mode returns
// S_FALSE, which SUCCEEDED accepts.
class EngineLocatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    const std::string bin = std::string(PELLAM_BIN_DIR);
    RunProgram(bin + "/P21TranslationEngineLocator -RegServer");
    RunProgram(bin + "/P21FilterLanguages -RegServer");
    RunProgram(bin + "/P21JCtTranslationEngine -RegServer");
    RunProgram(FAKE_COMPOSITE_LOCATOR " -RegServer");
    // Gives the JCt engine a second version, 10.5, served by the same class; the 11.0 the tests
    // expect comes from the server's own registration.
    WriteEntry(std::u16string(kJct) + u" 10.5", u"Japanese", u"ChineseT",
               u"P21JCtTranslationEngine.TranslationEngine.1");
    // The ProgID belongs to no registered class. The pair is still expected in the lists, so
    // listing must not depend on the engine being creatable.
    WriteEntry(u"Pellam2020 E to J Translation Engine 11.0", u"English", u"Japanese",
               u"PellamTest.Missing");
    // Source and target stay empty because the entry names another locator, which supplies the
    // pairs itself.
    WriteEntry(u"Pellam2020 Composite Translation Engine Locator 11.0", u"", u"",
               u"PellamTest.CompositeLocator", 1);
  }

  // Keeps the order of the list, so that a comparison also checks how the versions are sorted.
  static std::vector<std::u16string> Versions(
      const std::vector<EngineSpecification>& descriptions) {
    std::vector<std::u16string> out;
    for (const EngineSpecification& engine_info : descriptions)
      out.push_back(engine_info.GetMajorVersionName());
    return out;
  }
};

TEST_F(EngineLocatorTest, ListsPairsEnginesVersionsAndSpecifications) {
  TranslationEngineLocator locator;
  const Texts pairs = locator.GetLanguagePairs();
  // Two versions of the JCt engine serve this pair, 11.0 and 10.5, yet the pair must appear once.
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), u"Japanese to ChineseT"), 1);
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), u"English to Japanese"), 1);
  ASSERT_FALSE(pairs.empty());
  EXPECT_EQ(pairs.back(), u"ChineseS to Korean");  // the wild-card locator's follow

  EXPECT_EQ(locator.GetEngineNames(u"Japanese to ChineseT"), Texts{std::u16string(kJct)});
  // An unknown pair or engine gives an empty list or an empty specification, not an exception.
  EXPECT_EQ(locator.GetEngineNames(u"Klingon to English"), Texts{});
  // The newer version comes first, although 10.5 was written by the test.
  EXPECT_EQ(Versions(locator.GetEngineVersions(kJct)), (Texts{u"11.0", u"10.5"}));
  EXPECT_TRUE(locator.GetEngineVersions(u"No such engine").empty());

  // No version is named in the call, and the specification that comes back is the one for 11.0,
  // not 10.5.
  const EngineSpecification engine_info = locator.GetEngineSpecification(kJct);
  EXPECT_EQ(engine_info.GetFullName(), std::u16string(kJct) + u" 11.0");
  EXPECT_EQ(engine_info.GetMajorVersionName(), u"11.0");
  EXPECT_EQ(engine_info.GetLanguagePair(), u"Japanese to ChineseT");
  EXPECT_EQ(engine_info.GetSourceLanguage(), u"Japanese");
  EXPECT_EQ(engine_info.GetTargetLanguage(), u"ChineseT");
  EXPECT_EQ(engine_info.GetTMAEditorProgID(), u"P21MultiTMAEditor.Application");
  EXPECT_TRUE(locator.GetEngineSpecification(u"No such engine").empty());

  // Creates the engine from its specification. The pointer alone would not show what was created,
  // so the object is also asked for ITranslationEngine3.
  const ComPtr<IDispatch> engine = engine_info.GetRemoteTranslationEngine();
  ASSERT_TRUE(engine);
  ComPtr<ITranslationEngine3> typed;
  EXPECT_EQ(engine.As(&typed), S_OK);
}

TEST_F(EngineLocatorTest, FollowsTheWildCardEntryToTheCompositeLocator) {
  TranslationEngineLocator locator;
  // The registry entry names neither this pair nor this engine; both can come only from the
  // composite locator's specification.
  EXPECT_EQ(locator.GetEngineNames(u"ChineseS to Korean"), Texts{std::u16string(kComposite)});
  EXPECT_EQ(locator.GetEngineSpecification(kComposite).GetLanguagePair(), u"ChineseS to Korean");
  // Specifications pass through two processes as an array of pointers.
  EXPECT_EQ(Versions(locator.GetEngineVersions(kComposite)), Texts{u"11.0"});
}

TEST_F(EngineLocatorTest, FilterListsInstalledPairsDefaultFirst) {
  const Texts pairs = LanguagePairFilter::Create().GetLanguagePairs();
  // The filter may order the pairs its own way, with the default in front, but the number must
  // match the locator's.
  ASSERT_EQ(pairs.size(), TranslationEngineLocator().GetLanguagePairs().size());
  EXPECT_EQ(pairs.front(), u"English to Japanese");
  EXPECT_NE(std::find(pairs.begin(), pairs.end(), u"ChineseS to Korean"), pairs.end());
}

// Configurations are kept in a preferences file that outlasts a test, so they are cleared before
// each test, against leftovers, and after it.
class EngineConfigTest : public EngineLocatorTest {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }

  static void Clear() {
    TranslationEnginePrefsFile prefs;
    // Covers EngineConfig_0 to EngineConfig_3, while the cases write numbers 0 and 1 at the
    // highest. The result is dropped because a value that does not exist is the usual case.
    for (int n = 0; n < 4; ++n) (void)prefs.DeleteValue("EngineConfig_" + std::to_string(n));
  }
  // Writes EngineConfig_<first>, EngineConfig_<first + 1> ...
  static void Write(const std::vector<std::string>& configs, int first = 0) {
    TranslationEnginePrefsFile prefs;
    for (const std::string& config : configs) {
      ASSERT_EQ(prefs.SetString("EngineConfig_" + std::to_string(first++), config), 0);
    }
  }
};

TEST_F(EngineConfigTest, ConfigurationsChooseTheEngineAndVersion) {
  const std::string jct = "Japanese to ChineseT->Pellam2020 J to Ct Translation Engine";
  // The member full_name holds the expected major version, such as 11.0, and is compared with
  // GetMajorVersionName. An empty text stands for an empty specification.
  struct Case {
    const char* what;
    std::vector<std::string> configs;
    int first;
    std::string pair;
    std::u16string full_name;  // empty: empty specification
  } cases[] = {
      {"no configuration: the first engine", {}, 0, "Japanese to ChineseT", u"11.0"},
      {"a version", {jct + "::10.5"}, 0, "Japanese to ChineseT", u"10.5"},
      {"the latest", {jct + "::**LATEST**"}, 0, "Japanese to ChineseT", u"11.0"},
      {"a version not installed", {jct + "::9.0"}, 0, "Japanese to ChineseT", u""},
      {"the first of two wins",
       {jct + "::10.5", jct + "::**LATEST**"},
       0,
       "Japanese to ChineseT",
       u"10.5"},
      {"one without :: is skipped", {jct, jct + "::10.5"}, 0, "Japanese to ChineseT", u"10.5"},
      {"another pair's is ignored",
       {"English to Japanese->X::1.0"},
       0,
       "Japanese to ChineseT",
       u"11.0"},
      {"numbers start at 0", {jct + "::10.5"}, 1, "Japanese to ChineseT", u"11.0"},
      {"an unknown engine", {jct + "x::**LATEST**"}, 0, "Japanese to ChineseT", u""},
      {"no engine for the pair", {}, 0, "Klingon to English", u""},
      {"a composite pair", {}, 0, "ChineseS to Korean", u"11.0"},
  };
  // With jct in EngineConfig_0 and jct::10.5 in EngineConfig_1, the first does not parse and the
  // second decides: 10.5. With 10.5 in EngineConfig_1 alone, the missing number 0 means that it is
  // not used, and 11.0 is found. A configuration naming a version or engine that is not installed
  // gives an empty specification; there is no falling back to the first engine.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);

    // SetUp runs once for the whole test, so each case has to remove the configurations of the one
    // before.
    Clear();
    Write(c.configs, c.first);
    const EngineSpecification engine_info = FindEngineForLanguagePair(c.pair);
    if (c.full_name.empty()) {
      EXPECT_TRUE(engine_info.empty());
    } else {
      ASSERT_FALSE(engine_info.empty());
      EXPECT_EQ(engine_info.GetMajorVersionName(), c.full_name);
      // The specification answers in UTF-16 while configurations and pairs are given as narrow
      // strings, hence the conversion.
      EXPECT_EQ(engine_info.GetLanguagePair(), ToUtf16(c.pair));
    }
  }
}

}  // namespace
}  // namespace pellam::framework
