// Which direct engines the registry lists, which pivots join a pair, the
// user's filter and pivot choice, and making a direct engine by its ProgID.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composite/composite_engine_filter_pref_file.h"
#include "composite/direct_engine_table.h"
#include "composite/installed_engines.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/class_factory.h"
#include "platform/com/co_runtime.h"
#include "platform/com/dispatch_impl.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::composite {
namespace {

// Runs engine discovery against the registry: the fixtures write engine entries and filter
// settings, and the tests compare what the lists, the pivot search, the filter and engine creation
// make of them. Both trees are deleted before and after each test on the fixture, so entries do
// not carry over, and tests that share one registry must not run at the same time. The direct
// engine tests add a ProgID and a class factory of their own on top, which must be taken down
// before COM is left.
constexpr std::u16string_view kEnginesKey =
    u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines";
// The settings sit one level below, in the Filter subkey; deleting this key takes that subkey
// along.
constexpr std::u16string_view kFilterKey = u"Software\\Halvorn_Corp\\PellamV21\\Composite Engine";

// An engine's subkey as Register writes it. Leaving out a language tests entries that are
// incomplete.
struct Entry {
  std::u16string source;  // "-" leaves the value out
  std::u16string target;
  DWORD wild_card = 0;
};

class RegistryFixture : public ::testing::Test {
 protected:
  // Clearing before the test as well removes what an aborted run left behind.
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }

  // The results are dropped on purpose, since either tree may not exist yet.
  static void Clear() {
    (void)RegDeleteTree(HKEY_LOCAL_MACHINE, std::u16string(kEnginesKey).c_str());
    (void)RegDeleteTree(HKEY_CURRENT_USER, std::u16string(kFilterKey).c_str());
  }

  // Returns void because the ASSERT macros need that. A failed ASSERT leaves this function but not
  // the test that called it.
  static void Register(const std::vector<Entry>& entries) {
    int n = 0;
    for (const Entry& e : entries) {
      // The first entry goes to "Engine a", the second to "Engine b". A further call starts at "a"
      // again and writes over the same subkeys without removing values it does not write.
      auto key = RegKey::Create(HKEY_LOCAL_MACHINE,
                                std::u16string(kEnginesKey) + u"\\Engine " +
                                    std::u16string(1, static_cast<char16_t>(u'a' + n++)));
      ASSERT_TRUE(key);
      if (e.source != u"-") ASSERT_EQ(key->WriteString(u"SourceLanguage", e.source), 0);
      if (e.target != u"-") ASSERT_EQ(key->WriteString(u"TranslationLanguage", e.target), 0);
      // A zero is not written, so an entry with 0 and one that leaves the field out look the same
      // in the registry.
      if (e.wild_card) ASSERT_EQ(key->WriteDword(u"WildCard", e.wild_card), 0);
    }
  }

  // Creates the key as a side effect, so even a test that just reads through it leaves an existing
  // Filter key. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  static RegKey Filter() {
    auto key = RegKey::Create(HKEY_CURRENT_USER, std::u16string(kFilterKey) + u"\\Filter");
    EXPECT_TRUE(key);
    return std::move(*key);
  }
};

using Names = std::vector<std::u16string>;

struct PivotCase {
  const char* name;
  std::vector<Entry> engines;
  std::u16string source, target;
  // Compared element by element, so order and repeats count.
  Names pivots;
};

class PivotTest : public RegistryFixture, public ::testing::WithParamInterface<PivotCase> {};

TEST_P(PivotTest, PivotsOverTheDirectPairs) {
  const PivotCase& c = GetParam();
  Register(c.engines);
  // Read comes after Register because the lists are taken from the registry at that moment; Cached
  // could return those of an earlier test.
  const InstalledEngines engines = InstalledEngines::Read();
  EXPECT_EQ(FindPivotLanguages(c.source, c.target, engines.DirectPairs()), c.pivots);
}

// A pivot needs one engine into it and one out of it. Japanese to English finds none because no
// engine leads from English to English. ChineseS to Korean goes through both English and Japanese,
// listed by name although the Japanese entries are registered first. A pair registered twice gives
// two routes, so its pivot appears twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, PivotTest,
    ::testing::Values(
        PivotCase{"OneHop",
                  {{u"Japanese", u"English"}, {u"English", u"Korean"}, {u"English", u"Japanese"}},
                  u"Japanese",
                  u"Korean",
                  {u"English"}},
        PivotCase{"DirectPairHasNoPivot",
                  {{u"Japanese", u"English"}, {u"English", u"Korean"}, {u"English", u"Japanese"}},
                  u"Japanese",
                  u"English",
                  {}},
        PivotCase{"TwoPivotsInNameOrder",
                  {{u"ChineseS", u"Japanese"},
                   {u"Japanese", u"Korean"},
                   {u"English", u"Korean"},
                   {u"ChineseS", u"English"}},
                  u"ChineseS",
                  u"Korean",
                  {u"English", u"Japanese"}},
        PivotCase{"WildCardEntryContributesNothing",
                  {{u"Japanese", u"English"}, {u"English", u"Korean", 1}},
                  u"Japanese",
                  u"Korean",
                  {}},
        PivotCase{"ZeroWildCardCounts",
                  {{u"Japanese", u"English"}, {u"English", u"Korean", 0}},
                  u"Japanese",
                  u"Korean",
                  {u"English"}},
        PivotCase{"PairRegisteredTwiceGivesItsPivotTwice",
                  {{u"Japanese", u"English"}, {u"English", u"Korean"}, {u"Japanese", u"English"}},
                  u"Japanese",
                  u"Korean",
                  {u"English", u"English"}},
        PivotCase{"NoEnginesNoPivots", {}, u"Japanese", u"Korean", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Besides the order, this checks that the wild card entry adds neither "Chaos" nor "*" to the
// lists, and that "French" does not become a target through an entry that has no source.
TEST_F(RegistryFixture, ListsAreSortedNamesAndLanguagesInOrderOfFirstAppearance) {
  Register({{u"Japanese", u"English"},
            {u"ChineseS", u"Japanese"},
            {u"Japanese", u"Korean"},
            {u"-", u"French"},
            {u"Chaos", u"*", 1}});
  const InstalledEngines engines = InstalledEngines::Read();
  // The entry without a source language is left out.
  EXPECT_EQ(engines.pair_names(),
            (Names{u"ChineseS to Japanese", u"Japanese to English", u"Japanese to Korean"}));
  // Japanese is the source of the first and the third entry but is listed once, ahead of ChineseS.
  // Sorting by name would have turned the two around.
  EXPECT_EQ(engines.sources(), (Names{u"Japanese", u"ChineseS"}));
  EXPECT_EQ(engines.targets(), (Names{u"English", u"Japanese", u"Korean"}));
}

TEST_F(RegistryFixture, AnEntryWithALanguageOfAnotherTypeIsLeftOut) {
  auto key = RegKey::Create(HKEY_LOCAL_MACHINE, std::u16string(kEnginesKey) + u"\\Odd");
  ASSERT_TRUE(key);
  // The value exists under the right name but holds a number, so this differs from the case where
  // it is missing.
  ASSERT_EQ(key->WriteDword(u"SourceLanguage", 7), 0);
  ASSERT_EQ(key->WriteString(u"TranslationLanguage", u"English"), 0);
  EXPECT_TRUE(InstalledEngines::Read().pair_names().empty());
}

TEST_F(RegistryFixture, TheSuitesListedEnginesJoinTheTwoChineseScriptsThroughJapanese) {
  std::vector<Entry> listed;
  for (const EnginePair& pair : kEnginePairs) {
    // Pairs not flagged as listed are left out here, so they cannot serve as a hop.
    if (pair.listed) {
      listed.push_back({ToUtf16(pair.source_language), ToUtf16(pair.target_language)});
    }
  }
  Register(listed);
  const InstalledEngines engines = InstalledEngines::Read();
  std::vector<std::pair<LanguagePair, Names>> reachable;
  for (const LanguagePair& candidate : engines.CandidatePairs()) {
    Names pivots = FindPivotLanguages(candidate.source, candidate.target, engines.DirectPairs());
    // Candidates without a pivot are dropped, which leaves the pairs a composite engine can serve.
    if (!pivots.empty()) reachable.emplace_back(candidate, std::move(pivots));
  }
  // The comparison covers the whole result, so a change to the listed pairs that opens another
  // route, or a second pivot for these two, shows up here.
  EXPECT_EQ(reachable, (std::vector<std::pair<LanguagePair, Names>>{
                           {{u"ChineseT", u"ChineseS"}, {u"Japanese"}},
                           {{u"ChineseS", u"ChineseT"}, {u"Japanese"}}}));
}

// One name is all lower case and the other all upper case, so an exact comparison would find
// neither and leave the entry out.
TEST_F(RegistryFixture, ValueNamesAreMatchedIgnoringCase) {
  auto key = RegKey::Create(HKEY_LOCAL_MACHINE, std::u16string(kEnginesKey) + u"\\Lower");
  ASSERT_TRUE(key);
  ASSERT_EQ(key->WriteString(u"sourcelanguage", u"Japanese"), 0);
  ASSERT_EQ(key->WriteString(u"TRANSLATIONLANGUAGE", u"English"), 0);
  EXPECT_EQ(InstalledEngines::Read().pair_names(), (Names{u"Japanese to English"}));
}

TEST(LanguagePairTest, CandidatesPairEverySourceWithEveryOtherTarget) {
  // Two sources and two targets give four combinations; English to English is dropped, which
  // leaves three. The source is the outer loop, so both Japanese pairs come first.
  EXPECT_EQ(CombineLanguagePairs({u"Japanese", u"English"}, {u"English", u"Korean"}),
            (std::vector<LanguagePair>{
                {u"Japanese", u"English"}, {u"Japanese", u"Korean"}, {u"English", u"Korean"}}));
  // The split is at the first " to ", so "A to B to C" becomes "A" and "B to C". A name without
  // the separator is skipped.
  EXPECT_EQ(SplitPairNames({u"Japanese to English", u"nothing", u"A to B to C"}),
            (std::vector<LanguagePair>{{u"Japanese", u"English"}, {u"A", u"B to C"}}));
}

TEST_F(RegistryFixture, TheCachedListsKeepTheFirstReadingForTheProcess) {
  Register({{u"Japanese", u"English"}});
  // The lists may have been read earlier in this process, so the expected value is taken from the
  // first call rather than spelled out.
  const Names first = InstalledEngines::Cached().pair_names();
  Register({{u"Japanese", u"English"}, {u"English", u"Korean"}});
  EXPECT_EQ(InstalledEngines::Cached().pair_names(), first);
  // Read goes to the registry again and finds both entries, which shows that the second Register
  // took effect and the cache held it back.
  EXPECT_EQ(InstalledEngines::Read().pair_names().size(), 2u);
}

// --- The user's filter -------------------------------------------------------

struct FilterCase {
  // Becomes the suffix of the test name, so it must be unique and free of spaces.
  const char* name;
  // Value names and numbers written under the Filter key, both the modes and the switches for
  // single pairs.
  std::vector<std::pair<std::u16string, DWORD>> flags;
  std::u16string pivot_language;  // written when not empty
  std::vector<LanguagePair> kept;
};

// Korean is in all three pairs and English in the last two, so filtering by English drops exactly
// Japanese to Korean.
const std::vector<LanguagePair> kCandidates = {
    {u"Japanese", u"Korean"}, {u"English", u"Korean"}, {u"Korean", u"English"}};

class FilterTest : public RegistryFixture, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, KeepsThePairsTheModeAllows) {
  const FilterCase& c = GetParam();
  RegKey key = Filter();
  for (const auto& [name, value] : c.flags) ASSERT_EQ(key.WriteDword(name, value), 0);
  if (!c.pivot_language.empty()) {
    ASSERT_EQ(key.WriteString(u"Pivot Language", c.pivot_language), 0);
  }
  CompositeEngineFilterPrefFile prefs;
  EXPECT_EQ(prefs.FilterCompositePairs(kCandidates), c.kept);
}

// The modes are tried in the order None, Pivot, Selected. In PivotWinsOverSelected the switch for
// English to Korean is 0, yet the pair stays because the switches are not consulted. In Selected
// mode a pair without a switch is kept, and so is one with any value other than 0, such as 5.
INSTANTIATE_TEST_SUITE_P(
    Modes, FilterTest,
    ::testing::Values(
        FilterCase{"NoModeKeepsAll", {}, u"", kCandidates},
        FilterCase{"AllKeepsAll", {{u"Filter By All", 1}}, u"", kCandidates},
        FilterCase{"NoneWinsOverPivot", {{u"Filter By None", 1}, {u"Filter By Pivot", 1}}, u"", {}},
        FilterCase{"PivotWithoutLanguageKeepsAll", {{u"Filter By Pivot", 1}}, u"", kCandidates},
        FilterCase{"PivotKeepsPairsWithItOnASide",
                   {{u"Filter By Pivot", 1}},
                   u"English",
                   {{u"English", u"Korean"}, {u"Korean", u"English"}}},
        FilterCase{"PivotWinsOverSelected",
                   {{u"Filter By Pivot", 1},
                    {u"Filter By Selected", 1},
                    {u"Filter Selected_English to Korean", 0}},
                   u"English",
                   {{u"English", u"Korean"}, {u"Korean", u"English"}}},
        FilterCase{"SelectedWithoutValuesKeepsAll", {{u"Filter By Selected", 1}}, u"", kCandidates},
        FilterCase{"SelectedDropsPairsSwitchedOff",
                   {{u"Filter By Selected", 1},
                    {u"Filter Selected_Japanese to Korean", 0},
                    {u"Filter Selected_Korean to English", 5}},
                   u"",
                   {{u"English", u"Korean"}, {u"Korean", u"English"}}},
        FilterCase{"ZeroModesAreOff",
                   {{u"Filter By None", 0},
                    {u"Filter By Pivot", 0},
                    {u"Filter By Selected", 0},
                    {u"Filter Selected_Japanese to Korean", 0}},
                   u"English",
                   kCandidates}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryFixture, AModeOrSwitchOfAnotherTypeCountsAsMissing) {
  RegKey key = Filter();
  // Read as a number, this would drop all pairs, and the text "0" below would drop Japanese to
  // Korean. Getting all candidates back shows that neither was converted.
  ASSERT_EQ(key.WriteString(u"Filter By None", u"1"), 0);
  ASSERT_EQ(key.WriteDword(u"Filter By Selected", 1), 0);
  ASSERT_EQ(key.WriteString(u"Filter Selected_Japanese to Korean", u"0"), 0);
  CompositeEngineFilterPrefFile prefs;
  EXPECT_EQ(prefs.FilterCompositePairs(kCandidates), kCandidates);
}

TEST_F(RegistryFixture, FilterDefaultsAreWrittenOnlyWhenNoModeExists) {
  {
    CompositeEngineFilterPrefFile prefs;
    prefs.EnsureFilterDefaults();
    EXPECT_EQ(Filter().ReadDword(u"Filter By All"), 1u);
  }
  Clear();
  {
    // A mode set to 0 still exists, so it is enough to hold back the default.
    ASSERT_EQ(Filter().WriteDword(u"Filter By None", 0), 0);
    CompositeEngineFilterPrefFile prefs;
    prefs.EnsureFilterDefaults();
    EXPECT_FALSE(Filter().ReadDword(u"Filter By All"));
    EXPECT_EQ(Filter().ReadDword(u"Filter By None"), 0u);
  }
  Clear();
  {
    ASSERT_EQ(Filter().WriteDword(u"Filter By All", 0), 0);
    CompositeEngineFilterPrefFile prefs;
    prefs.EnsureFilterDefaults();
    EXPECT_EQ(Filter().ReadDword(u"Filter By All"), 0u) << "an existing value is never changed";
  }
}

TEST_F(RegistryFixture, ThePivotIsTheUsersChoiceWhenReachableElseTheFirst) {
  const Names pivots{u"English", u"Japanese"};
  // Made once, before any choice is written. The changing answers below show that ChoosePivot
  // reads the setting at each call.
  CompositeEngineFilterPrefFile prefs;
  EXPECT_EQ(prefs.ChoosePivot(u"ChineseS", u"Korean", pivots), u"English");
  ASSERT_EQ(Filter().WriteString(u"PivotLanguage_ChineseS to Korean", u"Japanese"), 0);
  EXPECT_EQ(prefs.ChoosePivot(u"ChineseS", u"Korean", pivots), u"Japanese");
  EXPECT_EQ(prefs.ChoosePivot(u"ChineseT", u"Korean", pivots), u"English") << "another pair";
  // French is not among the reachable pivots, so the choice is ignored and the first pivot is
  // taken.
  ASSERT_EQ(Filter().WriteString(u"PivotLanguage_ChineseS to Korean", u"French"), 0);
  EXPECT_EQ(prefs.ChoosePivot(u"ChineseS", u"Korean", pivots), u"English");
  ASSERT_EQ(Filter().WriteString(u"PivotLanguage_ChineseS to Korean", u"japanese"), 0);
  EXPECT_EQ(prefs.ChoosePivot(u"ChineseS", u"Korean", pivots), u"English") << "exact case";
}

// --- Direct engines ------------------------------------------------------------

TEST(DirectEngineTableTest, SuiteRowsComeFromTheEnginePairsAndOutsideRowsAreFixed) {
  EXPECT_EQ(DirectEngineProgId(u"Japanese to ChineseT"),
            u"P21JCtTranslationEngine.TranslationEngine");
  EXPECT_EQ(DirectEngineProgId(u"ChineseS to English"),
            u"P21CsETranslationEngine.TranslationEngine");
  EXPECT_EQ(DirectEngineProgId(u"English to Korean"), u"P21EKTranslationEngine.TranslationEngine");
  EXPECT_EQ(DirectEngineProgId(u"ChineseS to ChineseT"), std::nullopt) << "a script converter";
  // The lookup respects case, unlike the registry's value names.
  EXPECT_EQ(DirectEngineProgId(u"english to korean"), std::nullopt);
  EXPECT_EQ(DirectEngineProgId(u"Korean to French"), std::nullopt);
}

// Stands for a created engine. It implements ITranslationSource, so a test can ask for that
// interface to tell that the object came from the served factory.
class SourceOnlyObject final
    : public ComObject<SourceOnlyObject, DispatchImpl<ITranslationSource>> {
 public:
  HRESULT ReadCharacters(BSTR*) override { return E_NOTIMPL; }
};

class DirectEngineTest : public RegistryFixture {
 protected:
  // Must be the same id as the string SetUp writes, or the ProgID leads to a class that nobody
  // serves.
  static constexpr CLSID kClsid = MakeGuid("0E7A53F1-3D2B-4C55-9A17-6F1B2C3D4E5F");

  void SetUp() override {
    RegistryFixture::SetUp();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // This key lies outside the trees Clear deletes, so TearDown has to remove it itself.
    auto key =
        RegKey::Create(HKEY_CLASSES_ROOT, u"P21EKTranslationEngine.TranslationEngine\\CLSID");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteString(u"", u"{0E7A53F1-3D2B-4C55-9A17-6F1B2C3D4E5F}"), 0);
  }
  void TearDown() override {
    // Revoking has to come before CoUninitialize. A cookie of 0 means that the test served no
    // class.
    if (cookie_) CoRevokeClassObject(cookie_);
    (void)RegDeleteTree(HKEY_CLASSES_ROOT, u"P21EKTranslationEngine.TranslationEngine");
    CoUninitialize();
    RegistryFixture::TearDown();
  }
  // Call it at most once per test: cookie_ holds a single registration, and a second call would
  // lose the first one.
  void Serve(ClassFactory::Creator creator) {
    auto factory = MakeComObject<ClassFactory>(std::move(creator));
    ASSERT_EQ(CoRegisterClassObject(kClsid, factory->Identity(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
  }

  DWORD cookie_ = 0;
};

TEST_F(DirectEngineTest, MakesTheEngineOfATableRow) {
  Serve([] { return ComPtr<IUnknown>(MakeComObject<SourceOnlyObject>()->Identity()); });
  ComPtr<IDispatch> engine = CreateEngineForLanguagePair(u"English", u"Korean");
  ASSERT_TRUE(engine);
  ComPtr<ITranslationSource> typed;
  EXPECT_EQ(engine.As(&typed), S_OK);
}

// No class is served here, so an attempt to create one would throw. An empty pointer therefore
// means that the table had no row.
TEST_F(DirectEngineTest, APairWithoutARowHasNoEngineAndNoError) {
  EXPECT_FALSE(CreateEngineForLanguagePair(u"Korean", u"French"));
  EXPECT_FALSE(CreateEngineForLanguagePair(u"ChineseS", u"ChineseT"));
}

TEST_F(DirectEngineTest, AnEngineThatCannotBeMadeIsReportedNotSwallowed) {
  try {
    CreateEngineForLanguagePair(u"English", u"Japanese");  // row, but no class registered
    ADD_FAILURE() << "no failure";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), CO_E_CLASSSTRING);
  }
  // The creator's exception has to cross the class factory as an HRESULT and come out of
  // CreateEngineForLanguagePair as an exception with the same code.
  Serve([]() -> ComPtr<IUnknown> { throw HresultException(CO_E_SERVER_EXEC_FAILURE); });
  try {
    CreateEngineForLanguagePair(u"English", u"Korean");
    // Reached when nothing was thrown; without it the test would pass silently in that case.
    ADD_FAILURE() << "no failure";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), CO_E_SERVER_EXEC_FAILURE);
  }
}

}  // namespace
}  // namespace pellam::composite
