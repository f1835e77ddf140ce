// Each engine server build answers its own values: the default style, the
// engine specification, features, the dictionary interfaces, dictionary
// suffixes and the built-in markup scheme. One table row per build, written
// from the builds' documented values, not from the profiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/paths/user_data_paths.h"
#include "engine/server/binding/cxx_engine_wrapper.h"
#include "engine/server/translation_engine.h"
#include "engine/server/translation_preferences.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "engine/variants/engine_services_for.h"
#include "engine/variants/english_japanese_profiles.h"
#include "engine/variants/user_data_catalog.h"
#include "platform/com/bstr.h"
#include "platform/com/invoke_by_name.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/fs/library.h"
#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

using Values = std::map<std::u16string, std::u16string>;
using chain::HtmlMarkupVariant;

// The expected answers of one build. They are spelled out here rather than read from the profile,
// since a comparison of the profile with itself could not fail.
struct Build {
  std::string_view program;
  // Leaves out the empty entry that closes the dictionary list; the style test adds it at the
  // right number.
  Values defaults;
  // Editors of the specification: preferences, dictionary browser, user
  // dictionary, example sentences.
  std::u16string_view editors[4];
  bool examples;      // "TMAs" and the example-sentence file
  bool dictionaries;  // dictionary browsing, alternate words, "UDs", suffixes
  // Empty for a build without dictionaries. The suffix test also uses that to decide whether a
  // user dictionary name should be accepted.
  std::u16string_view system_suffix;
  HtmlMarkupVariant markup;
};

void PrintTo(const Build& build, std::ostream* out) {
  *out << build.program;
}

const Values kCommon = {{u"HandleInputEMailPrefixes", u"1"}, {u"HTML", u"0"}, {u"SGML", u"0"}};

// Takes its argument by value and adds to the copy. A map's insert skips keys that are already
// there, so a value given by the row wins over the common one.
Values With(Values values) {
  values.insert(kCommon.begin(), kCommon.end());
  return values;
}

// The entries that share a build's suffix: for "jct" they are _PellamUser.zdmjct, User.zdujct and
// User.lrnjct. The numbers are part of the expectation, with the example sentences at 0 and the
// user dictionary at 1.
Values Listed(std::u16string_view suffix) {
  const std::u16string s(suffix);
  return {{u"Dictionary_0", u"file:///_PellamUser.zdm" + s},
          {u"Dictionary_1", u"file:///User.zdu" + s},
          {u"UseLearningFolder", u"file:///User.lrn" + s}};
}

Values ChineseToJapanese(std::u16string_view suffix, std::u16string_view tag) {
  Values values = With(Listed(suffix));
  values[u"Dictionary_2"] =
      u"builtin://Halvorn " + std::u16string(tag) + u" Dictionary.sd" + std::u16string(suffix);
  values[u"AutoDetectDialect"] = u"0";
  values[u"OutputFormality"] = u"Polite";
  return values;
}

// The same three dictionaries as in the other direction, but without the dialect and formality
// settings. The style test compares whole maps, so a Japanese-source build that answered either of
// those would fail.
Values JapaneseToChinese(std::u16string_view suffix, std::u16string_view tag) {
  Values values = With(Listed(suffix));
  values[u"Dictionary_2"] =
      u"builtin://Halvorn " + std::u16string(tag) + u" Dictionary.sd" + std::u16string(suffix);
  return values;
}

constexpr std::u16string_view kBrowser = u"P21DictionaryBrowserLight.Application";
constexpr std::u16string_view kUdEditor = u"P21JxCDictionaryBrowser.Application";
constexpr std::u16string_view kTmaEditor = u"P21MultiTMAEditor.Application";

const std::vector<Build>& Builds() {
  // Built on the first call and kept for the rest of the run, so the views and references the
  // tests take from a row stay valid.
  static const std::vector<Build> builds = {
      {"P21JCtTranslationEngine",
       JapaneseToChinese(u"jct", u"J to Ct"),
       {u".1", kBrowser, kUdEditor, kTmaEditor},
       true,
       true,
       u".sdjct",
       HtmlMarkupVariant::kWithCopyRules},
      {"P21CtJTranslationEngine",
       ChineseToJapanese(u"ctj", u"Ct to J"),
       {u".1", kBrowser, kUdEditor, kTmaEditor},
       true,
       true,
       u".sdctj",
       HtmlMarkupVariant::kWithoutCopyRules},
      {"P21CsJTranslationEngine",
       ChineseToJapanese(u"csj", u"Cs to J"),
       {u".1", kBrowser, kUdEditor, kTmaEditor},
       true,
       true,
       u".sdcsj",
       HtmlMarkupVariant::kWithoutCopyRules},
      {"P21JCsTranslationEngine",
       JapaneseToChinese(u"jcs", u"J to Cs"),
       {u".1", kBrowser, kUdEditor, kTmaEditor},
       true,
       true,
       u".sdjcs",
       HtmlMarkupVariant::kWithCopyRules},
      {"P21CsETranslationEngine",
       With({{u"AutoDetectDialect", u"0"}}),
       {u".1", kBrowser, u"", u""},
       false,
       true,
       u".sdcse",
       HtmlMarkupVariant::kWithoutCopyRules},
      // The preferences editor's ProgID is ".1" in every build, as the
      // reference build has always answered it.
      {"P21CsCtTranslationEngine",
       kCommon,
       {u".1", u"", u"", u""},
       false,
       false,
       u"",
       HtmlMarkupVariant::kNone},
      {"P21CtCsTranslationEngine",
       kCommon,
       {u".1", u"", u"", u""},
       false,
       false,
       u"",
       HtmlMarkupVariant::kNone},
  };
  return builds;
}

// Reads a property by name through IDispatch, the way a script client would.
std::u16string Property(IDispatch* object, std::u16string_view name) {
  Variant value;
  EXPECT_EQ(InvokeByName(object, name, DISPATCH_PROPERTYGET, {}, value.get()), S_OK)
      << ToUtf8(name);
  // The marker keeps a wrong type apart from an empty text. Several properties are expected to be
  // empty, and returning "" here would let a missing value pass for them.
  return value.vt() == VT_BSTR ? std::u16string(BstrView(value->bstrVal)) : u"<not a text>";
}

// Collects a style into a map by asking for its tags and then for the value of each, so the tests
// see what the style itself lists and not just the keys they know of.
Values StyleValues(IDispatch* preferences) {
  Variant tags;
  EXPECT_EQ(InvokeByName(preferences, u"PreferenceTags", DISPATCH_PROPERTYGET, {}, tags.get()),
            S_OK);
  Values values;
  // With no tag array there is nothing to walk. The empty map then fails the caller's comparison,
  // as every build has at least the common values.
  if (tags.vt() != (VT_ARRAY | VT_BSTR)) return values;
  // Gives direct access to the array's elements while it lives. The strings still belong to the
  // array, so they are copied into the map.
  SafeArrayDataLock data(tags->parray);
  for (BSTR tag : data.Elements<BSTR>()) {
    Variant value;
    EXPECT_EQ(InvokeByName(preferences, u"Preference", DISPATCH_PROPERTYGET,
                           {Variant(BstrView(tag))}, value.get()),
              S_OK);
    // A value that is not text is left out and so shows up as a missing key in the comparison.
    if (value.vt() == VT_BSTR) values[std::u16string(BstrView(tag))] = BstrView(value->bstrVal);
  }
  return values;
}

class EngineVariantsTest : public ::testing::TestWithParam<Build> {
 protected:
  // Creates the engine object directly in the test process, without a server or registration. The
  // profile is looked up by program name and must be found before it is dereferenced for the
  // services and the engine.
  void SetUp() override {
    profile_ = FindEngineProfile(GetParam().program);
    ASSERT_NE(profile_, nullptr);
    services_ = EngineServicesFor(*profile_, OpenMainEngine());
    engine_ = MakeComObject<engine::TranslationEngine>(*profile_, services_);
  }

  const EngineProfile* profile_ = nullptr;
  engine::EngineServices services_;
  ComPtr<engine::TranslationEngine> engine_;
};

TEST_P(EngineVariantsTest, DefaultStyleIsTheBuilds) {
  ComPtr<IDispatch> defaults;
  ASSERT_EQ(engine_->GetDefaultPreferences(defaults.GetAddressOf()), S_OK);
  // A copy, because the closing entry is added to it below.
  Values expected = GetParam().defaults;
  // An empty entry ends the dictionary list.
  std::size_t listed = 0;
  while (expected.contains(u"Dictionary_" + ToUtf16(std::to_string(listed)))) ++listed;
  // The loop has stopped at the first unused number. With Dictionary_0 to Dictionary_2 in the row
  // this adds an empty Dictionary_3; a row without dictionaries gets an empty Dictionary_0.
  expected[u"Dictionary_" + ToUtf16(std::to_string(listed))] = u"";
  // Comparing whole maps also catches a preference the build should not have, not just a wrong or
  // missing one.
  EXPECT_EQ(StyleValues(defaults.Get()), expected);
}

TEST_P(EngineVariantsTest, SpecificationNamesTheBuild) {
  const Build& build = GetParam();
  const EnginePair& pair = *FindEnginePair(build.program);
  ComPtr<IDispatch> engine_info;
  ASSERT_EQ(engine_->get_TranslationEngineSpecification(engine_info.GetAddressOf()), S_OK);
  // The names are put together from the pair table here, so a specification that mixes up two
  // builds fails even where the fixed parts agree.
  const std::u16string tag = ToUtf16(pair.short_tag);
  EXPECT_EQ(Property(engine_info.Get(), u"FullName"),
            u"Pellam2020 " + tag + u" Translation Engine 11.0");
  EXPECT_EQ(Property(engine_info.Get(), u"VersionIndependentFullName"),
            u"Pellam2020 " + tag + u" Translation Engine");
  EXPECT_EQ(Property(engine_info.Get(), u"FamilyName"), u"Pellam2020");
  EXPECT_EQ(Property(engine_info.Get(), u"MajorVersionName"), u"11.0");
  // Joined from the two language names of the pair, for example "Japanese to ChineseT".
  EXPECT_EQ(
      Property(engine_info.Get(), u"LanguagePair"),
      ToUtf16(std::string(pair.source_language) + " to " + std::string(pair.target_language)));
  EXPECT_EQ(Property(engine_info.Get(), u"TranslationEngineProgID"),
            ToUtf16(std::string(build.program) + ".TranslationEngine.1"));
  EXPECT_EQ(Property(engine_info.Get(), u"PreferencesEditorProgID"), build.editors[0]);
  EXPECT_EQ(Property(engine_info.Get(), u"DictionaryBrowserProgID"), build.editors[1]);
  EXPECT_EQ(Property(engine_info.Get(), u"UserDictionaryEditorProgID"), build.editors[2]);
  EXPECT_EQ(Property(engine_info.Get(), u"TMAEditorProgID"), build.editors[3]);
  EXPECT_EQ(Property(engine_info.Get(), u"FuzzyMatchEditorProgID"), u"");
}

TEST_P(EngineVariantsTest, FeaturesAndDictionaryInterfacesFollowTheBuild) {
  const Build& build = GetParam();
  const std::pair<std::u16string_view, bool> features[] = {
      {u"UDs", build.dictionaries},
      {u"CantCreateUDs", build.dictionaries},
      {u"TMAs", build.examples},
      {u"AddSentencesToTMA", build.examples},
  };
  for (const auto& [name, supported] : features) {
    // Starts at a value that is neither answer, so a call that returns S_OK without writing the
    // result is noticed.
    LONG answer = -1;
    EXPECT_EQ(engine_->FeatureSupported(Bstr(name).Get(), &answer), S_OK);
    EXPECT_EQ(answer, supported ? 1 : 0) << ToUtf8(name);
  }
  // A build without dictionaries must deny the interfaces themselves, not offer them and fail in
  // their methods. Clients can therefore tell by QueryInterface alone what a build supports.
  const HRESULT expected = build.dictionaries ? S_OK : E_NOINTERFACE;
  ComPtr<IAlternateWord3> alternates;
  EXPECT_EQ(engine_.As(&alternates), expected);
  ComPtr<IDictionaryBrowsingFinder> browsing;
  EXPECT_EQ(engine_.As(&browsing), expected);
  // What every build answers stays.
  ComPtr<IHNDictionaryInformation> information;
  ASSERT_EQ(engine_.As(&information), S_OK);
  ComPtr<ISentenceEndFinder3> ends;
  EXPECT_EQ(engine_.As(&ends), S_OK);
  if (!build.dictionaries) {
    // The information interface stays available, so for these kinds it must succeed with no names
    // and code 0 instead of failing.
    for (LONG kind : {2, 4, 64, 0}) {
      Variant names;
      INT code = -1;
      EXPECT_EQ(information->GetAvailableDictionaries(kind, names.get(), &code), S_OK);
      EXPECT_EQ(names.vt(), VT_EMPTY) << kind;
      EXPECT_EQ(code, 0) << kind;
    }
  }
}

TEST_P(EngineVariantsTest, DictionarySuffixesAreTheBuilds) {
  auto prefs = MakeComObject<engine::TranslationPreferences>(*profile_, "");
  Variant suffixes;
  ASSERT_EQ(prefs->get_DictionarySuffixes(suffixes.get()), S_OK);
  const std::u16string_view system = GetParam().system_suffix;
  if (system.empty()) {
    EXPECT_EQ(suffixes.vt(), VT_EMPTY);
  } else {
    ASSERT_EQ(suffixes.vt(), VT_ARRAY | VT_BSTR);
    SafeArrayDataLock data(suffixes->parray);
    // Just the first element is checked, which has to be the system dictionary's suffix.
    EXPECT_EQ(BstrView(data.Elements<BSTR>()[0]), system);
  }
  const std::u16string user = system.empty()
                                  ? u"file:///User.zdujct"
                                  : u"file:///User.zdu" + std::u16string(system.substr(3));
  LONG valid = -1;
  ASSERT_EQ(prefs->IsUserDictionaryName(Bstr(user).Get(), &valid), S_OK);
  EXPECT_EQ(valid, system.empty() ? 0 : 1) << ToUtf8(user);
  // The two methods must agree, though they answer differently: the first always succeeds and puts
  // its verdict in the out parameter, the second gives it as the HRESULT.
  EXPECT_EQ(prefs->ValidateDictionary(Bstr(user).Get(), nullptr), system.empty() ? E_FAIL : S_OK);
}

// Code 25 is a Japanese part of speech: only the Japanese-source builds
// name it; an unknown code has no name.
TEST_P(EngineVariantsTest, PartOfSpeechNamesFollowTheSourceLanguage) {
  // Taken from the program name, so that it doesn't rest on the profile under test. It holds for
  // P21JCt and P21JCs.
  const bool japanese = GetParam().program.starts_with("P21J");
  const std::pair<UINT, std::u16string_view> cases[] = {
      {1, u"Noun"}, {4, u"Adverb"}, {25, japanese ? u"Nominal Adjective" : u""}, {26, u""}};
  for (const auto& [code, name] : cases) {
    Bstr text;
    // A code without a name is no error: the call still succeeds and the text is empty. That is
    // the case for 26 in every build and for 25 outside the Japanese-source ones.
    EXPECT_EQ(engine_->GetHighLevelPOSName(code, text.Receive()), S_OK);
    EXPECT_EQ(text.view(), name) << code;
  }
}

TEST_P(EngineVariantsTest, CarriesItsMarkupScheme) {
  EXPECT_EQ(profile_->markup_variant, GetParam().markup);
}

INSTANTIATE_TEST_SUITE_P(Builds, EngineVariantsTest, ::testing::ValuesIn(Builds()),
                         [](const ::testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.program);
                         });

TEST(EngineProfilesTest, EveryRowOfTheTableHasOneProfile) {
  for (const EnginePair& pair : kEnginePairs) {
    const EngineProfile* profile = FindEngineProfile(pair.program);
    ASSERT_NE(profile, nullptr) << pair.program;
    // Compares addresses, not contents: a profile must refer to the row of the table itself and
    // not hold a copy of it.
    EXPECT_EQ(&profile->pair, &pair);
  }
  EXPECT_EQ(FindEngineProfile("P21JCtTranslationEngine"), &JCtEngineProfile());
  // A name outside the table gives null rather than some default profile, which the check in the
  // fixture's SetUp relies on.
  EXPECT_EQ(FindEngineProfile("P21XTranslationEngine"), nullptr);
}

// The Chinese to Japanese builds start their engine's session with the
// Japanese to Chinese engine beside it; the others with none. The scripted
// library stands in for the main engine and tells what it was given.
TEST(EngineProfilesTest, TheSessionGetsTheCooperatingEngine) {
  const std::filesystem::path program = std::filesystem::path(FAKE_ENGINES_DIR) / "scripted";
  // The expected paths are compared as plain strings, so the upper-case .DLL matters although the
  // file system would accept either case.
  const struct {
    const EngineProfile& profile;
    std::u16string library;
    std::u16string dictionary;
  } cases[] = {
      {CtJEngineProfile(), (program / "JapaneseSChinese/JpnSChSDK.DLL").u16string(),
       (program / "JapaneseSChinese/DCT").u16string()},
      {CsJEngineProfile(), (program / "JapaneseSChinese/JpnSChSDK.DLL").u16string(),
       (program / "JapaneseSChinese/DCT").u16string()},
      {JCsEngineProfile(), u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile.pair.program);
    // A private copy, because the folder and library are redirected below to where the scripted
    // library lies. What remains of the build under test is its choice of a cooperating engine.
    EngineProfile profile = c.profile;
    profile.engine_folder = "JapaneseSChinese";
    profile.engine_library = "JpnSChSDK.dll";
    // Must come before the questions below: constructing the wrapper starts the session whose
    // arguments the library records.
    engine::CxXEngineWrapper wrapper(profile, program);
    // Loading a path that is already loaded yields the same module in Windows, so the function
    // fetched here sees what the wrapper's session passed in.
    Library library(program / "JapaneseSChinese/JpnSChSDK.dll");
    const auto argument =
        library.Get<int32_t (*)(int32_t, char16_t*, int32_t)>("FakeSessionArgument");
    char16_t text[1024];
    // Index 2 asks for the cooperating engine's library and index 3 for its dictionary folder. For
    // P21JCs both must be empty texts, with the call still returning 0.
    ASSERT_EQ(argument(2, text, 1024), 0);
    EXPECT_EQ(std::u16string(text), c.library);
    ASSERT_EQ(argument(3, text, 1024), 0);
    EXPECT_EQ(std::u16string(text), c.dictionary);
  }
}

// The English and Japanese builds open the files their user-data catalogue
// manages: a user dictionary is the catalogue's file (none when it is gone),
// learning data its folder, made when missing.
TEST(EngineProfilesTest, TheOutsideBuildsOpenTheCataloguesFiles) {
  const std::filesystem::path program = std::filesystem::path(FAKE_ENGINES_DIR) / "scripted";
  for (const EngineProfile* outside : {&EJEngineProfile(), &JEEngineProfile()}) {
    SCOPED_TRACE(outside->pair.program);
    // Copied so that the scripted library can be set while the pair, with its suffix and data
    // folder, stays that of the real build.
    EngineProfile profile = *outside;
    profile.engine_folder = "JapaneseSChinese";
    profile.engine_library = "JpnSChSDK.dll";
    engine::CxXEngineWrapper wrapper(profile, program);
    const std::u16string suffix = ToUtf16(profile.pair.pair_suffix);
    // Looks at the same user data folder and suffix as the profile, so a file created through the
    // catalogue should be one the wrapper can find.
    const UserDataCatalog catalogue(GetUserDataFolder(profile.pair.user_data_folder),
                                    profile.pair.pair_suffix);
    const std::u16string reference = u"file:///Mine.zdu" + suffix;
    // Asked before anything is created: a reference without a file gives an empty path. This needs
    // a folder with no "Mine" in it, which is why the loop deletes both items at its end.
    EXPECT_EQ(wrapper.UserDictionaryFolder(reference), "");
    ASSERT_EQ(catalogue.Create(2, u"Mine"), UserDataCatalog::kOk);
    EXPECT_EQ(wrapper.UserDictionaryFolder(reference), catalogue.FilePath(2, u"Mine").string());
    // The look-up ignores case, and the path comes back in the catalogue's spelling, not in that
    // of the reference.
    EXPECT_EQ(wrapper.UserDictionaryFolder(u"file:///MINE.zdu" + suffix),
              catalogue.FilePath(2, u"Mine").string());
    // Nothing has created this item: asking for the folder is what makes it, unlike the user
    // dictionary above, which had to exist first.
    const std::u16string learning = wrapper.LearningFolder(u"file:///Mine.lrn" + suffix);
    EXPECT_EQ(learning, catalogue.FilePath(128, u"Mine").u16string());
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(learning)));
    EXPECT_EQ(catalogue.Delete(2, u"Mine"), UserDataCatalog::kOk);
    // Also shows that the catalogue recognises the folder the wrapper made as one of its own items
    // of kind 128.
    EXPECT_EQ(catalogue.Delete(128, u"Mine"), UserDataCatalog::kOk);
  }
}

}  // namespace
}  // namespace pellam::variants
