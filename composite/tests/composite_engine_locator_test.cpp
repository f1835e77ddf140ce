// The composite locator over engines written into the registry by the test
// (Japanese to English, English to Korean, English to Japanese): the pairs
// it offers with and without the user's filter, its specifications and the
// engines they make, the pivots of a pair, and the filter default it writes.
// A process of its own: the installed engines are read once per process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composite/composite_engine_locator.h"
#include "composite/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/registry/reg_key.h"

namespace pellam::composite {
namespace {

constexpr std::u16string_view kEnginesKey =
    u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines";
constexpr std::u16string_view kFilterKey =
    u"Software\\Halvorn_Corp\\PellamV21\\Composite Engine\\Filter";

std::u16string Text(ITranslationEngineSpecification* description,
                    HRESULT (ITranslationEngineSpecification::*member)(BSTR*)) {
  Bstr value;
  EXPECT_EQ((description->*member)(value.Receive()), S_OK);
  return std::u16string(value.view());
}

// Gives the language pairs of the listed specifications in array order. A variant of another type,
// VT_EMPTY included, gives an empty vector, so a test that must tell no list from an empty one
// checks vt itself.
std::vector<std::u16string> Pairs(const VARIANT& list) {
  std::vector<std::u16string> out;
  if (list.vt != (VT_ARRAY | VT_DISPATCH)) return out;
  // Starting at -1 makes the loop run zero times if the bound cannot be read. The bound is the
  // last index and not the count, hence the <= below.
  LONG upper = -1;
  SafeArrayGetUBound(list.parray, 1, &upper);
  for (LONG i = 0; i <= upper; ++i) {
    ComPtr<IDispatch> item;
    // SafeArrayGetElement adds a reference to an interface element, which item releases at the end
    // of each pass.
    EXPECT_EQ(SafeArrayGetElement(list.parray, &i, item.GetAddressOf()), S_OK);
    ComPtr<ITranslationEngineSpecification> description;
    EXPECT_EQ(item.As(&description), S_OK);
    out.push_back(Text(description.Get(), &ITranslationEngineSpecification::get_LanguagePair));
  }
  return out;
}

class CompositeEngineLocatorTest : public ::testing::Test {
 protected:
  // gtest runs this once, before it constructs the first fixture object, so the engines are in the
  // registry before any locator exists. An engine written later could be missed, because the list
  // is not read again.
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::pair<std::u16string, std::u16string> engines[] = {
        {u"Japanese", u"English"}, {u"English", u"Korean"}, {u"English", u"Japanese"}};
    int n = 0;
    for (const auto& [source, target] : engines) {
      auto key = RegKey::Create(HKEY_LOCAL_MACHINE, std::u16string(kEnginesKey) + u"\\Engine " +
                                                        std::u16string(1, u'a' + n++));
      ASSERT_TRUE(key);
      ASSERT_EQ(key->WriteString(u"SourceLanguage", source), 0);
      ASSERT_EQ(key->WriteString(u"TranslationLanguage", target), 0);
    }
  }
  // Clears what an earlier test left and also what the fixture's own locator wrote: gtest
  // constructs the fixture, and locator_ with it, before it calls SetUp. Each test body therefore
  // starts with no filter mode set. The result is ignored because the key may not exist.
  void SetUp() override {
    (void)RegDeleteTree(HKEY_CURRENT_USER, std::u16string(kFilterKey).c_str());
  }

  // Creates the key when it is absent, so it can be called straight after the key was deleted.
  static RegKey Filter() {
    auto key = RegKey::Create(HKEY_CURRENT_USER, std::u16string(kFilterKey));
    EXPECT_TRUE(key);
    return std::move(*key);
  }

  ComPtr<CompositeEngineLocator> locator_ = MakeComObject<CompositeEngineLocator>();
};

// Of the routes two engines can form, only Japanese-English-Korean has two different ends.
// Japanese-English-Japanese and English-Japanese-English lead back to their start, and no engine
// reads Korean.
TEST_F(CompositeEngineLocatorTest, OffersThePairsAPivotJoinsAndNoInstalledOne) {
  Variant descriptions;
  ASSERT_EQ(locator_->get_AllTranslationEngineSpecs(descriptions.get()), S_OK);
  EXPECT_EQ(Pairs(*descriptions), std::vector<std::u16string>{u"Japanese to Korean"});

  ComPtr<IDispatch> item;
  LONG first = 0;
  ASSERT_EQ(SafeArrayGetElement(descriptions->parray, &first, item.GetAddressOf()), S_OK);
  ComPtr<ITranslationEngineSpecification> description;
  ASSERT_EQ(item.As(&description), S_OK);
  using S = ITranslationEngineSpecification;
  EXPECT_EQ(Text(description.Get(), &S::get_FullName),
            u"Pellam2020 Composite Translation Engine 21.0[Japanese/Korean]");
  EXPECT_EQ(Text(description.Get(), &S::get_VersionIndependentFullName),
            u"Pellam2020 Composite Translation Engine[Japanese/Korean]");
  EXPECT_EQ(Text(description.Get(), &S::get_DetailedVersionInfo),
            u"Pellam2020 Composite Translation Engine [21.0.0.3] [Jun 26 2019]");
  EXPECT_EQ(Text(description.Get(), &S::get_SourceLanguage), u"Japanese");
  EXPECT_EQ(Text(description.Get(), &S::get_TargetLanguage), u"Korean");
  EXPECT_EQ(Text(description.Get(), &S::get_TranslationEngineProgID),
            u"P21CompositeTranslationEngine.TranslationEngine.2");
  EXPECT_EQ(Text(description.Get(), &S::get_PreferencesEditorProgID), u"");
  EXPECT_EQ(Text(description.Get(), &S::get_DictionaryBrowserProgID),
            u"P21DictionaryBrowserLight.Application");
}

TEST_F(CompositeEngineLocatorTest, TheUsersFilterNarrowsOnlyTheFilteredList) {
  // locator_ exists before this value is written, so the narrowed list shows that the filter is
  // not fixed when the locator is made.
  ASSERT_EQ(Filter().WriteDword(u"Filter By None", 1), 0);
  Variant filtered, unfiltered;
  ASSERT_EQ(locator_->get_AllTranslationEngineSpecs(filtered.get()), S_OK);
  // A list with nothing left comes back as VT_EMPTY, not as an array without elements. Pairs would
  // give the same empty vector for both, so the type is checked directly.
  EXPECT_EQ(filtered->vt, VT_EMPTY);
  ASSERT_EQ(locator_->get_AllTranslationEngineSpecsUnfiltered(unfiltered.get()), S_OK);
  EXPECT_EQ(Pairs(*unfiltered), std::vector<std::u16string>{u"Japanese to Korean"});
}

TEST_F(CompositeEngineLocatorTest, MakingALocatorWritesTheFilterDefaultOnlyWhenNoModeIsSet) {
  (void)MakeComObject<CompositeEngineLocator>();
  // SetUp removed what locator_ had written, so this value comes from the locator made just above.
  EXPECT_EQ(Filter().ReadDword(u"Filter By All"), 1u);

  (void)RegDeleteTree(HKEY_CURRENT_USER, std::u16string(kFilterKey).c_str());
  // A mode other than the default is set before the next locator is made; it must survive, and the
  // default must not be written beside it.
  ASSERT_EQ(Filter().WriteDword(u"Filter By Pivot", 1), 0);
  (void)MakeComObject<CompositeEngineLocator>();
  EXPECT_FALSE(Filter().ReadDword(u"Filter By All"));
  EXPECT_EQ(Filter().ReadDword(u"Filter By Pivot"), 1u);
}

TEST_F(CompositeEngineLocatorTest, PivotsOfAPair) {
  // No engine reads Korean, so the second row has nothing to join. The last row repeats the first
  // with filter 1: SetUp has left no mode set, and English still comes back.
  const struct {
    const char16_t *source, *target;
    LONG filter;
    std::vector<std::u16string> pivots;
  } kCases[] = {
      {u"Japanese", u"Korean", 0, {u"English"}},
      {u"Korean", u"Japanese", 0, {}},  // an empty array, not VT_EMPTY
      {u"Japanese", u"Korean", 1, {u"English"}},
  };
  for (const auto& c : kCases) {
    Variant pivots;
    ASSERT_EQ(locator_->get_AllPivotLanguagesForLanguagePair(
                  Bstr(c.source).Get(), Bstr(c.target).Get(), c.filter, pivots.get()),
              S_OK);
    EXPECT_EQ(pivots->vt, VT_ARRAY | VT_BSTR);
    EXPECT_EQ(VariantToWStringVector(*pivots), c.pivots);
  }
  Variant pivots;
  EXPECT_EQ(locator_->get_AllPivotLanguagesForLanguagePair(nullptr, Bstr(u"Korean").Get(), 0,
                                                           pivots.get()),
            E_INVALIDARG);
}

TEST_F(CompositeEngineLocatorTest, ASpecificationForAnyPairAndItsEngine) {
  ComPtr<IDispatch> made;
  EXPECT_EQ(locator_->GetTranslationEngineSpec(nullptr, Bstr(u"Korean").Get(), made.GetAddressOf()),
            E_INVALIDARG);
  // A specification is given without checking that engines serve the pair, and even the engine can
  // be made from it. The failures appear only when that engine is put to work.
  ASSERT_EQ(locator_->GetTranslationEngineSpec(Bstr(u"Klingon").Get(), Bstr(u"Latin").Get(),
                                               made.GetAddressOf()),
            S_OK);
  ComPtr<ITranslationEngineSpecification> description;
  ASSERT_EQ(made.As(&description), S_OK);
  ComPtr<IDispatch> engine;
  ASSERT_EQ(description->GetRemoteTranslationEngine(engine.GetAddressOf()), S_OK);
  ComPtr<ITranslationEngine3> typed;
  ASSERT_EQ(engine.As(&typed), S_OK);

  // No pivot joins the pair: its translations fail, its questions answer nothing.
  Bstr translated;
  EXPECT_EQ(typed->Translate(Bstr(u"x").Get(), translated.Receive()), E_FAIL);
  ComPtr<IDispatch> preferences;
  EXPECT_EQ(typed->GetDefaultPreferences(preferences.GetAddressOf()), E_FAIL);
  ComPtr<IFeaturesSupported> features;
  ASSERT_EQ(engine.As(&features), S_OK);
  // -1 is not the expected answer, so the 0 checked below must have been written by the call.
  LONG supported = -1;
  EXPECT_EQ(features->FeatureSupported(Bstr(u"tmas").Get(), &supported), S_OK);
  EXPECT_EQ(supported, 0);
  EXPECT_EQ(features->FeatureSupported(nullptr, &supported), S_OK);
  ComPtr<IFinePOSInfo> pos;
  ASSERT_EQ(engine.As(&pos), S_OK);
  Bstr name;
  EXPECT_EQ(pos->GetHighLevelPOSName(0x10002, name.Receive()), E_FAIL);

  // The engine's own specification gives back the engine itself.
  ComPtr<IDispatch> own;
  ASSERT_EQ(typed->get_TranslationEngineSpecification(own.GetAddressOf()), S_OK);
  ComPtr<ITranslationEngineSpecification> own_spec;
  ASSERT_EQ(own.As(&own_spec), S_OK);
  EXPECT_EQ(Text(own_spec.Get(), &ITranslationEngineSpecification::get_LanguagePair),
            u"Klingon to Latin");
  ComPtr<IDispatch> again;
  ASSERT_EQ(own_spec->GetRemoteTranslationEngine(again.GetAddressOf()), S_OK);
  // Compares the object pointers: another engine made for the same pair would report the same
  // languages but fail here.
  EXPECT_EQ(again.Get(), engine.Get());
}

}  // namespace
}  // namespace pellam::composite
