// What differs between builds reaches the objects from the profile they are
// made with: dictionary kinds and suffixes, the class, the default style,
// display names, list files, the example-sentence file and features. A
// second, test-only profile must give its own values everywhere; a bare one
// (no pair suffix, lists or example sentences) must give none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/testing/fake_preferences.h"
#include "engine/server/available_dictionaries.h"
#include "engine/server/tests/test_profiles.h"
#include "engine/server/translation_engine.h"
#include "engine/server/translation_preferences.h"
#include "platform/com/safearray.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::u16string>;
using pellam::testing::BareTestProfile;
using pellam::testing::OtherTestProfile;

// Reads a string array in either of two shapes, BSTR elements or VARIANTs holding BSTRs, so one
// helper serves every object under test. VT_EMPTY means no array and gives an empty list. The
// shape check is an EXPECT, which records a failure but does not stop, so callers should pass only
// these shapes.
Names BstrStrings(const VARIANT& v) {
  Names out;
  if (v.vt == VT_EMPTY) return out;
  EXPECT_TRUE(v.vt & VT_ARRAY);
  SafeArrayDataLock data(v.parray);
  // The mask strips the array flag and leaves the element type: VT_ARRAY | VT_BSTR is 0x2008, and
  // masked with 0xFFF it is 8, VT_BSTR.
  if ((v.vt & VT_TYPEMASK) == VT_BSTR) {
    for (BSTR element : data.Elements<BSTR>()) out.emplace_back(BstrView(element));
  } else {
    for (const VARIANT& element : data.Elements<VARIANT>()) {
      out.emplace_back(BstrView(element.bstrVal));
    }
  }
  return out;
}

class BuildProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name picks the folder, so tests do not see each other's list files. It is
    // emptied before the test, not after, so files of an earlier run cannot leak in and those of a
    // failed run stay for inspection.
    folder_ = fs::path(::testing::TempDir()) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // An empty name would make the path the folder itself, so it is refused here; a profile without
  // lists has no file name to give. The assertion leaves only this helper, not the calling test.
  void Write(const std::u16string& name, std::string_view bytes) {
    ASSERT_FALSE(name.empty());
    // Binary mode keeps tabs and line ends as given. The stream is a temporary that closes at the
    // end of the statement, so the file is complete before the next line reads it.
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  fs::path folder_;
};

// Takes the question as a member pointer so that all the name tests share one call. The result
// starts at -1, so a method that returns S_OK without writing its answer fails against both 0 and
// 1.
LONG Answer(HRESULT (TranslationPreferences::*test)(BSTR, LONG*), TranslationPreferences& prefs,
            std::u16string_view name) {
  LONG valid = -1;
  EXPECT_EQ((prefs.*test)(Bstr(name).Get(), &valid), S_OK);
  return valid;
}

TEST_F(BuildProfileTest, PreferencesTakeKindsClassAndDisplayNamesFromTheProfile) {
  const EngineProfile& profile = OtherTestProfile();
  Write(profile.UserListName(), "file:///Own.zductj\tMine\n");
  auto prefs = MakeComObject<TranslationPreferences>(profile, folder_);

  CLSID clsid{};
  EXPECT_EQ(prefs->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, profile.pair.preferences_clsid);

  Variant suffixes;
  EXPECT_EQ(prefs->get_DictionarySuffixes(suffixes.get()), S_OK);
  EXPECT_EQ(BstrStrings(*suffixes), (Names{u".sdctj", u".tdctj", u".zductj"}));

  using P = TranslationPreferences;
  // Each pair of questions differs only in the order of the last letters, ctj against jct, so an
  // answer built on the reference build's suffix would come out reversed. The upper-case Law.TDCTJ
  // shows that the case of the suffix does not matter.
  EXPECT_EQ(Answer(&P::IsSystemDictionaryName, *prefs, u"builtin://X.sdctj"), 1);
  EXPECT_EQ(Answer(&P::IsSystemDictionaryName, *prefs, u"builtin://X.sdjct"), 0);
  EXPECT_EQ(Answer(&P::IsTechnicalDictionaryName, *prefs, u"Law.TDCTJ"), 1);
  EXPECT_EQ(Answer(&P::IsUserDictionaryName, *prefs, u"file:///Own.zductj"), 1);
  EXPECT_EQ(Answer(&P::IsTMADictionaryName, *prefs, u"file:///_PellamUser.zdmctj"), 1);
  EXPECT_EQ(Answer(&P::IsTMADictionaryName, *prefs, u"file:///_PellamUser.zdmjct"), 0);
  // The rejected name carries the user suffix of the opposite direction; the accepted one has this
  // profile's own .zductj.
  EXPECT_EQ(prefs->ValidateDictionary(Bstr(u"User.zdujct").Get(), nullptr), E_FAIL);
  EXPECT_EQ(prefs->ValidateDictionary(Bstr(u"User.zductj").Get(), nullptr), S_OK);

  Bstr name;
  // The system name is found without a dictionary name, hence the null first argument. The user
  // name asked in Japanese comes from the list file written above, which is why that file must
  // exist before this call.
  EXPECT_EQ(prefs->GetPrettySystemDictName(nullptr, Bstr(u"English").Get(), name.Receive()), S_OK);
  EXPECT_EQ(name.str(), u"Halvorn Ct to J System Dictionary");
  EXPECT_EQ(prefs->GetPrettyUserDictName(Bstr(u"file:///Own.zductj").Get(), Bstr(u"Japanese").Get(),
                                         name.Receive()),
            S_OK);
  EXPECT_EQ(name.str(), u"Mine");
}

TEST_F(BuildProfileTest, ABuildWithoutSuffixKnowsNoDictionary) {
  auto prefs = MakeComObject<TranslationPreferences>(BareTestProfile(), folder_);
  using P = TranslationPreferences;
  // An empty suffix is the tail of every string, so a plain tail comparison would accept "plain"
  // and the empty name. The other two names carry suffixes of the reference build, which must not
  // serve as a fallback.
  for (std::u16string_view name : {u"file:///User.zdujct", u"x.sdjct", u"plain", u""}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_EQ(Answer(&P::IsSystemDictionaryName, *prefs, name), 0);
    EXPECT_EQ(Answer(&P::IsUserDictionaryName, *prefs, name), 0);
    EXPECT_EQ(Answer(&P::IsTMADictionaryName, *prefs, name), 0);
    EXPECT_EQ(prefs->ValidateDictionary(Bstr(name).Get(), nullptr), E_FAIL);
  }
}

TEST_F(BuildProfileTest, TheDefaultStyleIsTheProfilesInBothObjects) {
  const EngineProfile& profile = OtherTestProfile();
  // Whole maps are compared, so a surplus tag fails as surely as a wrong value. Dictionary_2 must
  // be present with an empty value; leaving it out is a mismatch.
  const std::map<std::u16string, std::u16string> expected = {
      {u"Dictionary_0", u"file:///_PellamUser.zdmctj"},
      {u"Dictionary_1", u"builtin://Halvorn Ct to J Dictionary.sdctj"},
      {u"Dictionary_2", u""},
      {u"OutputFormality", u"Polite"},
      {u"HTML", u"0"},
  };

  auto prefs = TranslationPreferences::CreateDefault(profile, folder_);
  Variant tags;
  ASSERT_EQ(prefs->get_PreferenceTags(tags.get()), S_OK);
  std::map<std::u16string, std::u16string> held;
  // Walks the tags the object itself reports, so the map holds what a client would find by
  // enumeration.
  for (const std::u16string& tag : BstrStrings(*tags)) {
    Bstr value;
    ASSERT_EQ(prefs->get_Preference(Bstr(tag).Get(), value.Receive()), S_OK);
    held[tag] = value.str();
  }
  EXPECT_EQ(held, expected);

  EngineServices services;
  ComPtr<testing::FakePreferences> made;
  // The factory keeps a second reference in made, so the test can look into the object after the
  // engine has filled it. The lambda captures made by reference, so made has to outlive every call
  // to the factory; it is declared before the engine for that reason.
  services.make_preferences = [&made] {
    made = MakeComObject<testing::FakePreferences>();
    return ComPtr<IDispatch>(static_cast<ITranslationPreferences2*>(made.Get()));
  };
  auto engine = MakeComObject<TranslationEngine>(profile, services);
  ComPtr<IDispatch> defaults;
  ASSERT_EQ(engine->GetDefaultPreferences(defaults.GetAddressOf()), S_OK);
  // Same expected map as for the preferences object above, so the two ways to a default style
  // cannot drift apart unnoticed.
  EXPECT_EQ(made->values, expected);
}

TEST_F(BuildProfileTest, TheEngineReportsTheProfilesFeatures) {
  EngineServices services;
  struct Case {
    const EngineProfile& profile;
    std::u16string_view feature;
    LONG supported;
  };
  // TestOnly and TMAs give opposite answers under the two full profiles, so a fixed feature list
  // could not pass. The spelling udS checks that case is ignored, and the bare profile supports
  // not even UDs.
  const Case cases[] = {
      {OtherTestProfile(), u"TestOnly", 1}, {OtherTestProfile(), u"udS", 1},
      {OtherTestProfile(), u"TMAs", 0},     {JCtEngineProfile(), u"TMAs", 1},
      {JCtEngineProfile(), u"TestOnly", 0}, {BareTestProfile(), u"UDs", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature.begin(), c.feature.end()));
    auto engine = MakeComObject<TranslationEngine>(c.profile, services);
    LONG supported = -1;
    EXPECT_EQ(engine->FeatureSupported(Bstr(c.feature).Get(), &supported), S_OK);
    EXPECT_EQ(supported, c.supported);
  }
}

TEST_F(BuildProfileTest, AvailableDictionariesReadTheProfilesListsAndExampleFile) {
  const EngineProfile& profile = OtherTestProfile();
  Write(profile.TechnicalListName(), "file:///Law.tdctj\tLaw\n");
  Write(profile.UserListName(), "file:///Own.zductj\tMine\n");
  // A decoy under the reference build's list name. If that name were used instead of the
  // profile's, Wrong.tdjct would turn up in the technical list below.
  Write(u"TechDictsJCt.hninf", "file:///Wrong.tdjct\tWrong\n");
  AvailableDictionaries available(profile, folder_);
  EXPECT_EQ(available.List(AvailableDictionaries::kTechnicalDictionaries),
            Names{u"file:///Law.tdctj"});
  EXPECT_EQ(available.List(AvailableDictionaries::kUserDictionaries), Names{u"file:///Own.zductj"});
  // No such file was written to the folder: the example-sentence name comes from the profile,
  // without a check that the file exists.
  EXPECT_EQ(available.List(AvailableDictionaries::kTmaFiles), Names{u"file:///_PellamUser.zdmctj"});

  // Uses the same folder, with all three list files still in it, so the empty results come from
  // the profile and not from missing files.
  AvailableDictionaries bare(BareTestProfile(), folder_);
  for (long kind : {AvailableDictionaries::kTechnicalDictionaries,
                    AvailableDictionaries::kUserDictionaries, AvailableDictionaries::kTmaFiles}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(bare.List(kind), Names{});
  }
}

}  // namespace
}  // namespace pellam::engine
