// The engine-side clients against small in-process objects: object lists,
// missing interfaces, the pair filter's two interfaces, configuration texts
// and the feature cache.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/engines/engine_config.h"
#include "framework/engines/features_supported_helper.h"
#include "framework/engines/language_pair_filter.h"
#include "framework/engines/translation_engine_locator.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace pellam::framework {
namespace {

// Runs the body and turns the outcome into a value: the code of an HresultException, or S_OK if
// the body returns. Comparing with an error code therefore also fails when nothing is thrown.
// Exceptions of other types pass through to the test.
template <typename Body>
HRESULT Raised(Body&& body) {
  try {
    body();
  } catch (const HresultException& e) {
    return e.hr();
  }
  return S_OK;
}

// A filter answering only its first interface, with two pairs.
class FirstFilter final : public ComObject<FirstFilter, DispatchImpl<ILanguagePairFilter>> {
 public:
  HRESULT GetLanguagePairs(VARIANT* pairs) override {
    // Two elements with lower bound 1, so the valid indices are 1 and 2 and texts[i - 1] picks the
    // string. A client that assumed a lower bound of 0 would misread this array.
    SafeArray array = SafeArray::Vector(VT_BSTR, 2, 1);
    const char16_t* texts[] = {u"English to Japanese", u"Japanese to English"};
    for (LONG i = 1; i <= 2; ++i) {
      Bstr text(texts[i - 1]);
      // For a BSTR array SafeArrayPutElement stores a copy of the string, so the local one may be
      // freed at the end of each round.
      SafeArrayPutElement(array.Get(), &i, text.Get());
    }
    // The type tag and the pointer are set together, and Detach gives the array up, so that the
    // receiver of the variant destroys it and not the local wrapper.
    pairs->vt = VT_ARRAY | VT_BSTR;
    pairs->parray = array.Detach();
    return S_OK;
  }
  HRESULT GetLanguages(VARIANT* languages) override {
    VariantInit(languages);  // no languages
    return S_OK;
  }
};

// A filter answering only its second interface, failing.
class FailingFilter final : public ComObject<FailingFilter, DispatchImpl<ILanguagePairFilter2>> {
 public:
  // All three methods fail with E_ACCESSDENIED, a code that differs from the E_NOINTERFACE of a
  // missing interface. The tests can thus tell that the method was really reached.
  HRESULT GetLanguagePairs(VARIANT*) override { return E_ACCESSDENIED; }
  HRESULT GetLanguages(VARIANT*) override { return E_ACCESSDENIED; }
  HRESULT StylesEnabled(LONG*) override { return E_ACCESSDENIED; }
};

// The first object is reached through ILanguagePairFilter, the second through
// ILanguagePairFilter2, whose own failure code must come out unchanged. A null object raises
// E_NOINTERFACE rather than giving an empty list.
TEST(LanguagePairFilterTest, AsksWhicheverInterfaceTheObjectAnswers) {
  EXPECT_EQ(LanguagePairFilter(ComPtr<IUnknown>(MakeComObject<FirstFilter>()->Identity()))
                .GetLanguagePairs(),
            (std::vector<std::u16string>{u"English to Japanese", u"Japanese to English"}));
  EXPECT_EQ(Raised([] {
              LanguagePairFilter(ComPtr<IUnknown>(MakeComObject<FailingFilter>()->Identity()))
                  .GetLanguagePairs();
            }),
            E_ACCESSDENIED);
  EXPECT_EQ(Raised([] { LanguagePairFilter(nullptr).GetLanguagePairs(); }), E_NOINTERFACE);
}

TEST(LanguagePairFilterTest, StylesEnabledIsAskedOfTheSecondInterfaceOnly) {
  const LanguagePairFilter first(ComPtr<IUnknown>(MakeComObject<FirstFilter>()->Identity()));
  // The fake leaves the variant as VT_EMPTY, which reads as an empty list and not as an error.
  EXPECT_TRUE(first.GetLanguages().empty());
  EXPECT_EQ(Raised([&] { first.StylesEnabled(); }), E_NOINTERFACE);
  const LanguagePairFilter failing(ComPtr<IUnknown>(MakeComObject<FailingFilter>()->Identity()));
  EXPECT_EQ(Raised([&] { failing.GetLanguages(); }), E_ACCESSDENIED);
  EXPECT_EQ(Raised([&] { failing.StylesEnabled(); }), E_ACCESSDENIED);
}

TEST(TranslationEngineLocatorTest, AnObjectWithoutTheInterfacesRaisesOnUse) {
  // FirstFilter serves as an arbitrary dispatch object here: it answers neither the locator's nor
  // the specification's interface.
  ComPtr<IDispatch> not_a_locator(MakeComObject<FirstFilter>().Get());
  const TranslationEngineLocator locator(not_a_locator);  // no exception here
  EXPECT_EQ(Raised([&] { locator.GetLanguagePairs(); }), E_NOINTERFACE);
  EXPECT_EQ(Raised([&] { locator.GetEngineSpecification(u"x"); }), E_NOINTERFACE);

  const EngineSpecification engine_info(not_a_locator);
  // empty() tells whether an object is held, not whether it is of use: this one is not empty, yet
  // its getters raise. A default-constructed specification holds none, and its getter raises the
  // same code.
  EXPECT_FALSE(engine_info.empty());
  EXPECT_EQ(Raised([&] { engine_info.GetFullName(); }), E_NOINTERFACE);
  EXPECT_EQ(Raised([&] { engine_info.GetRemoteTranslationEngine(); }), E_NOINTERFACE);
  EXPECT_EQ(Raised([] { EngineSpecification().GetLanguagePair(); }), E_NOINTERFACE);
}

TEST(VariantToObjectVectorTest, ReadsPointersByTheirTypeAndSize) {
  std::vector<ComPtr<IDispatch>> objects;
  for (int i = 0; i < 3; ++i) objects.emplace_back(MakeComObject<FirstFilter>().Get());

  Variant dispatches;
  {
    // Three elements with lower bound 5, so objects[0], [1] and [2] go to indices 5, 6 and 7. The
    // reader has to start from the array's own bound.
    SafeArray array = SafeArray::Vector(VT_DISPATCH, 3, 5);
    for (LONG i = 0; i < 3; ++i) {
      const LONG index = 5 + i;
      // SafeArrayPutElement takes a reference of its own on an interface pointer, so the vector
      // and the array each release theirs.
      ASSERT_EQ(
          SafeArrayPutElement(array.Get(), &index, objects[static_cast<std::size_t>(i)].Get()),
          S_OK);
    }
    dispatches->vt = VT_ARRAY | VT_DISPATCH;
    dispatches->parray = array.Detach();
  }
  const std::vector<ComPtr<IDispatch>> read = VariantToObjectVector(*dispatches);
  // With 8-byte pointers the data takes 24 bytes; reading it in steps of 4 would give 6 elements.
  ASSERT_EQ(read.size(), 3u);  // not six 4-byte halves
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(read[i].Get(), objects[i].Get());

  Variant variants;
  {
    SafeArray array = SafeArray::Vector(VT_VARIANT, 1);
    const LONG index = 0;
    Variant item(static_cast<IDispatch*>(objects[0].Get()));
    // The element is a full copy of the variant, with its own reference to the object, so item may
    // be cleared when the block ends.
    ASSERT_EQ(SafeArrayPutElement(array.Get(), &index, item.get()), S_OK);
    variants->vt = VT_ARRAY | VT_VARIANT;
    variants->parray = array.Detach();
  }
  ASSERT_EQ(VariantToObjectVector(*variants).size(), 1u);
  EXPECT_EQ(VariantToObjectVector(*variants)[0].Get(), objects[0].Get());

  // An empty variant means no objects. The cases after it must raise: a plain number is no array,
  // and a VT_I4 array holds the wrong element type.
  EXPECT_TRUE(VariantToObjectVector(*Variant()).empty());
  EXPECT_EQ(Raised([] { VariantToObjectVector(*Variant(LONG{7})); }), E_INVALIDARG);
  Variant numbers;
  numbers->vt = VT_ARRAY | VT_I4;
  numbers->parray = SafeArray::Vector(VT_I4, 2).Detach();
  EXPECT_EQ(Raised([&] { VariantToObjectVector(*numbers); }), DISP_E_BADVARTYPE);
  Variant grid;
  // Each bound is a count and a lower bound, so this is a 2 by 2 array. The element type is right
  // and only the number of dimensions makes it invalid.
  const SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  grid->vt = VT_ARRAY | VT_DISPATCH;
  grid->parray = SafeArrayCreate(VT_DISPATCH, 2, bounds);
  EXPECT_EQ(Raised([&] { VariantToObjectVector(*grid); }), E_INVALIDARG);
  Variant texts;
  texts->vt = VT_ARRAY | VT_VARIANT;
  // The array type is accepted, so the refusal must come from looking at the element itself.
  texts->parray = SafeArray::Vector(VT_VARIANT, 1).Detach();  // one VT_EMPTY element
  EXPECT_EQ(Raised([&] { VariantToObjectVector(*texts); }), DISP_E_BADVARTYPE);
}

TEST(EngineConfigTest, ParsesPairEngineAndVersion) {
  // Cases that do not parse give only the first two members. The rest are value-initialized and
  // not read, because the loop moves on before comparing them.
  struct Case {
    std::string_view text;
    bool parses;
    std::string pair, name, version;
    bool latest;
  } cases[] = {
      {"English to Japanese->Engine A::11.0", true, "English to Japanese", "Engine A", "11.0",
       false},
      {"English to Japanese->Engine A::**LATEST**", true, "English to Japanese", "Engine A",
       "**LATEST**", true},
      {"a->b::**latest**", true, "a", "b", "**latest**", false},
      {"a->::", true, "a", "", "", false},
      {"a->b::c::d", true, "a", "b", "c::d", false},
      {"a::b->c", false},  // "::" only before "->"
      {"a->b", false},
      {"a b::c", false},
      {"", false},
  };
  // The first "->" ends the pair and the first "::" after it ends the engine name; the remainder
  // is the version. So "a->b::c::d" gives a, b and "c::d", and "a->::" parses with an empty name
  // and version. The latest mark is matched by case: "**latest**" is an ordinary version.
  for (const Case& c : cases) {
    const std::optional<EngineConfig> config = ParseEngineConfig(c.text);
    // ASSERT stops the test on a mismatch, so config is dereferenced only where it was meant to
    // parse and did.
    ASSERT_EQ(config.has_value(), c.parses) << c.text;
    if (!config) continue;
    EXPECT_EQ(config->pair, c.pair) << c.text;
    EXPECT_EQ(config->engine_name, c.name) << c.text;
    EXPECT_EQ(config->version, c.version) << c.text;
    EXPECT_EQ(config->latest, c.latest) << c.text;
  }
}

constexpr IID kAlternateSentence = MakeGuid("33498245-BADD-4716-B4ED-47F525E36855");

// An engine that answers the alternate-sentence interface and counts the
// feature questions it is asked.
class CountingEngine final : public ComObject<CountingEngine, DispatchImpl<IFeaturesSupported>> {
 public:
  // Hands out the plain identity pointer for an interface the class does not implement. That
  // suffices to show the interface's presence, but no method of it may be called through the
  // pointer. AddRef is needed because the caller releases what it receives.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == kAlternateSentence) {
      *out = Identity();
      AddRef();
      return S_OK;
    }
    return ComObject::QueryInterface(iid, out);
  }
  HRESULT FeatureSupported(BSTR name, LONG* supported) override {
    // Counts before anything can fail, so a question that ends in an error shows up in the map
    // too.
    ++asked[std::u16string(BstrView(name))];
    if (BstrView(name) == u"Broken") return E_UNEXPECTED;
    *supported = BstrView(name).starts_with(u"Yes") ? 1 : 0;
    return S_OK;
  }
  std::map<std::u16string, int> asked;
};

TEST(FeaturesSupportedTest, CacheAsksOncePerNameAndInterfacesAnswerTheirFeatures) {
  ComPtr<CountingEngine> engine = MakeComObject<CountingEngine>();
  IFeaturesSupportedHelperCache cache(ComPtr<IUnknown>(engine->Identity()));
  // Three rounds of the same questions: a count of 1 shows that rounds two and three were answered
  // from the cache, for a "no" as well as for a "yes".
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(cache.FeatureSupported(u"YesPlease"));
    EXPECT_FALSE(cache.FeatureSupported(u"NoThanks"));
    EXPECT_TRUE(cache.FeatureSupported(u"SupportAlternateSentence"));
    EXPECT_FALSE(cache.FeatureSupported(u"SupportAlternateWords"));
    EXPECT_FALSE(cache.FeatureSupported(u"SupportPOSSetting"));
    EXPECT_FALSE(cache.FeatureSupported(u"supportAlternateWords"));  // another name
  }
  // The three capitalized Support names are absent from the map, so they were settled by asking
  // for interfaces and not through the engine's FeatureSupported. The name with a small s differs,
  // and so went to the engine.
  EXPECT_EQ(engine->asked,
            (std::map<std::u16string, int>{
                {u"YesPlease", 1}, {u"NoThanks", 1}, {u"supportAlternateWords", 1}}));
  // A failure is not remembered: the engine is asked again.
  EXPECT_EQ(Raised([&] { cache.FeatureSupported(u"Broken"); }), E_UNEXPECTED);
  EXPECT_EQ(Raised([&] { cache.FeatureSupported(u"Broken"); }), E_UNEXPECTED);
  EXPECT_EQ(engine->asked[u"Broken"], 2);
}

// With no engine there is no interface to find, so the interface features are simply false. Any
// other name has to be put to the engine, and that raises E_NOINTERFACE, also from a cache made
// out of such a helper.
TEST(FeaturesSupportedTest, WithoutAnEngineOnlyTheInterfaceFeaturesAnswer) {
  IFeaturesSupportedHelper helper;
  EXPECT_FALSE(helper.FeatureSupported(u"SupportAlternateSentence"));
  EXPECT_FALSE(helper.FeatureSupported(u"SupportAlternateWords"));
  EXPECT_FALSE(helper.FeatureSupported(u"SupportPOSSetting"));
  EXPECT_EQ(Raised([&] { helper.FeatureSupported(u"Anything"); }), E_NOINTERFACE);
  IFeaturesSupportedHelperCache copy(helper);
  EXPECT_EQ(Raised([&] { copy.FeatureSupported(u"Anything"); }), E_NOINTERFACE);
}

}  // namespace
}  // namespace pellam::framework
