// The stand-in locator server with the composite server and the suite's
// engine servers registered, each a process of its own: the composite pairs
// follow the direct ones, their engines are named and specified, and a
// specification's engine translates through the composite; a wild-card
// entry whose locator cannot be had is left out, and both locators skip an
// engine entry without both languages.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/engine_locator.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"
#include "standins/testing/translate_through.h"

namespace pellam {
namespace {

using testing::TranslateThrough;
using Texts = std::vector<std::u16string>;

constexpr std::u16string_view kEnginesKey =
    u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines";
// None of the direct engines below serves this pair, so finding it shows that the composite
// locator was asked.
constexpr std::u16string_view kCsCt = u"ChineseS to ChineseT";
constexpr std::u16string_view kCsCtEngine =
    u"Pellam2020 Composite Translation Engine[ChineseS/ChineseT]";
// The pairs the engine servers below register themselves.
constexpr std::u16string_view kDirectPairs[] = {u"ChineseS to Japanese", u"Japanese to ChineseT",
                                                u"ChineseT to Japanese", u"Japanese to ChineseS",
                                                u"English to Japanese",  u"Japanese to English"};

// Runs the program to its end; a nonzero exit code and a death by signal both fail. ASSERT leaves
// only this helper, so the caller's loop goes on to the next program after a failure.
void Register(const char* program) {
  const std::string command = std::string(PELLAM_BIN_DIR) + "/" + program + " -RegServer";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

// Asks for a local server only, so the locator runs in its own process. The locator object reads
// the registry when it is made, so a test has to write its entries before calling this. A failed
// creation gives a null pointer, which the tests assert on.
ComPtr<ITranslationEngineLocator> CreateLocator() {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"P21TranslationEngineLocator.Locator", &clsid), S_OK);
  ComPtr<ITranslationEngineLocator> locator;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngineLocator,
                             reinterpret_cast<void**>(locator.GetAddressOf())),
            S_OK);
  return locator;
}

Texts Pairs(ITranslationEngineLocator& locator, BYTE flag) {
  Variant pairs;
  EXPECT_EQ(locator.GetLanguagePairs(flag, pairs.Receive()), S_OK);
  return VariantToWStringVector(*pairs);
}

Texts Names(ITranslationEngineLocator& locator, std::u16string_view pair, BYTE flag) {
  Variant names;
  // The temporary Bstr lives until the whole expression is done, so the locator can read it during
  // the call.
  EXPECT_EQ(locator.GetEngineNames(Bstr(pair).Get(), flag, names.Receive()), S_OK);
  return VariantToWStringVector(*names);
}

std::u16string TextOf(ITranslationEngineSpecification& specification,
                      HRESULT (ITranslationEngineSpecification::*get)(BSTR*)) {
  Bstr text;
  EXPECT_EQ((specification.*get)(text.Receive()), S_OK);
  return std::u16string(text.view());
}

// A null object or a missing interface gives a null result, so the caller's ASSERT_TRUE stops the
// test before anything is called through it.
ComPtr<ITranslationEngineSpecification> AsSpecification(IDispatch* object) {
  ComPtr<ITranslationEngineSpecification> specification;
  if (object)
    EXPECT_EQ(object->QueryInterface(IID_ITranslationEngineSpecification,
                                     reinterpret_cast<void**>(specification.GetAddressOf())),
              S_OK);
  return specification;
}

class EngineLocatorProcessTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. COM comes first because the later steps and the
  // tests rely on it, and the servers are registered before any locator is made, since a locator
  // sees only the engines registered by then.
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    // The locator and the composite server, then six engine servers, as many as kDirectPairs has
    // pairs.
    for (const char* program :
         {"P21TranslationEngineLocator", "P21CompoTransEngine", "P21CsJTranslationEngine",
          "P21JCtTranslationEngine", "P21CtJTranslationEngine", "P21JCsTranslationEngine",
          "P21EJTranslationEngine", "P21JETranslationEngine"}) {
      Register(program);
    }
  }
};

TEST_F(EngineLocatorProcessTest, CompositePairsFollowTheDirectOnesWhenTheFlagAsksForThem) {
  const ComPtr<ITranslationEngineLocator> locator = CreateLocator();
  ASSERT_TRUE(locator);

  const Texts all = Pairs(*locator, 1);
  // The position of this pair stands for the start of the composite part: each direct pair must
  // come before it.
  const auto composite = std::find(all.begin(), all.end(), kCsCt);
  ASSERT_NE(composite, all.end());
  for (std::u16string_view pair :
       {u"ChineseS to ChineseT", u"ChineseT to ChineseS", u"English to ChineseT"}) {
    // A count of 1 shows both that the pair is offered and that it is not listed twice.
    EXPECT_EQ(std::count(all.begin(), all.end(), pair), 1) << ToUtf8(pair);
  }
  for (std::u16string_view pair : kDirectPairs) {
    const auto direct = std::find(all.begin(), all.end(), pair);
    EXPECT_EQ(std::count(all.begin(), all.end(), pair), 1) << ToUtf8(pair);
    // A pair that is missing leaves direct at end(), which lies behind composite, so this check
    // fails as well.
    EXPECT_LT(direct, composite) << ToUtf8(pair) << " comes before the composite pairs";
  }

  const Texts direct_only = Pairs(*locator, 0);
  // Six pairs and no more, so nothing from the composite locator has slipped in with flag 0.
  EXPECT_EQ(direct_only.size(), std::size(kDirectPairs));
  EXPECT_EQ(std::count(direct_only.begin(), direct_only.end(), kCsCt), 0);

  // Comparing the whole list also rules out a second engine for the pair.
  EXPECT_EQ(Names(*locator, kCsCt, 1), Texts{std::u16string(kCsCtEngine)});
  EXPECT_TRUE(Names(*locator, kCsCt, 0).empty());
  EXPECT_EQ(Names(*locator, u"Japanese to ChineseT", 1).size(), 1u)
      << "a direct pair has only its direct engine";
}

TEST_F(EngineLocatorProcessTest, ACompositeEngineIsSpecifiedAndTranslatesThroughThePivot) {
  const ComPtr<ITranslationEngineLocator> locator = CreateLocator();
  ASSERT_TRUE(locator);

  Variant versions;
  // No direct entry has this name, so GetEngineVersions goes on to the wild-card locators.
  ASSERT_EQ(locator->GetEngineVersions(Bstr(kCsCtEngine).Get(), versions.Receive()), S_OK);
  ASSERT_EQ(versions->vt, VT_ARRAY | VT_DISPATCH);
  // Starts at -1, so a call that left it untouched could not pass for the expected bound 0.
  LONG upper = -1;
  ASSERT_EQ(SafeArrayGetUBound(versions->parray, 1, &upper), S_OK);
  // In a zero-based array an upper bound of 0 means exactly one element: the engine has one
  // version.
  ASSERT_EQ(upper, 0);
  LONG index = 0;
  ComPtr<IDispatch> version;
  // SafeArrayGetElement gives out a reference of its own, which version then releases.
  ASSERT_EQ(SafeArrayGetElement(versions->parray, &index, version.GetAddressOf()), S_OK);
  const ComPtr<ITranslationEngineSpecification> listed = AsSpecification(version.Get());
  ASSERT_TRUE(listed);
  EXPECT_EQ(TextOf(*listed, &ITranslationEngineSpecification::get_MajorVersionName), u"21.0");
  EXPECT_EQ(TextOf(*listed, &ITranslationEngineSpecification::get_LanguagePair), kCsCt);

  ComPtr<IDispatch> object;
  // The second way to the same engine: by name to a single object, without an array.
  ASSERT_EQ(locator->GetEngineSpecification(Bstr(kCsCtEngine).Get(), object.GetAddressOf()), S_OK);
  const ComPtr<ITranslationEngineSpecification> specification = AsSpecification(object.Get());
  ASSERT_TRUE(specification);
  EXPECT_EQ(
      TextOf(*specification, &ITranslationEngineSpecification::get_VersionIndependentFullName),
      kCsCtEngine);
  EXPECT_EQ(TextOf(*specification, &ITranslationEngineSpecification::get_SourceLanguage),
            u"ChineseS");
  EXPECT_EQ(TextOf(*specification, &ITranslationEngineSpecification::get_TargetLanguage),
            u"ChineseT");

  ComPtr<IDispatch> engine_object;
  ASSERT_EQ(specification->GetRemoteTranslationEngine(engine_object.GetAddressOf()), S_OK);
  ASSERT_TRUE(engine_object);
  ComPtr<ITranslationEngine3> engine;
  ASSERT_EQ(engine_object.As(&engine), S_OK);
  const std::u16string source = u"我是学生。";
  // The expected text comes from the two direct engines, Chinese to Japanese and Japanese to
  // Chinese, and not from a fixed string. The check therefore follows the route and survives a
  // change in the engines' wording.
  const std::u16string expected = TranslateThrough(
      source,
      {u"P21CsJTranslationEngine.TranslationEngine", u"P21JCtTranslationEngine.TranslationEngine"});
  // If this were empty, a composite engine that returns no text would pass the comparison below.
  ASSERT_FALSE(expected.empty());
  Bstr translated;
  ASSERT_EQ(engine->Translate(Bstr(source).Get(), translated.Receive()), S_OK);
  EXPECT_EQ(translated.view(), expected);

  // A name no locator knows.
  ComPtr<IDispatch> unknown;
  // An unknown name is no error: the call succeeds and leaves the pointer null, and
  // GetEngineVersions likewise succeeds with an empty VARIANT.
  EXPECT_EQ(locator->GetEngineSpecification(
                Bstr(u"Pellam2020 Composite Translation Engine[Korean/ChineseT]").Get(),
                unknown.GetAddressOf()),
            S_OK);
  EXPECT_FALSE(unknown);
  Variant no_versions;
  EXPECT_EQ(locator->GetEngineVersions(Bstr(u"No Such Engine").Get(), no_versions.Receive()), S_OK);
  EXPECT_EQ(no_versions->vt, VT_EMPTY);
}

TEST_F(EngineLocatorProcessTest, AWildCardLocatorThatCannotBeHadIsLeftOut) {
  // The cases end at different steps of the locator's constructor: the first at CLSIDFromProgID,
  // the second at CoCreateInstance, where the class exists but lacks the requested interface.
  const struct {
    const char* what;
    std::u16string_view progid;
  } kCases[] = {
      {"an unregistered ProgID", u"PellamTest.NoSuchLocator"},
      {"a class that is no wild-card locator", u"P21JCtTranslationEngine.TranslationEngine.1"},
  };
  const std::u16string entry = std::u16string(kEnginesKey) + u"\\A Broken Locator 1.0";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    {
      // The surrounding braces end the key object's life before the locator reads the entry and
      // before the entry is deleted.
      auto key = RegKey::Create(HKEY_LOCAL_MACHINE, entry);
      ASSERT_TRUE(key);
      ASSERT_EQ(key->WriteString(u"TranslationEngine", c.progid), 0);
      ASSERT_EQ(key->WriteDword(u"WildCard", 1), 0);
    }
    // Made anew for each case, because an existing locator would not notice the entry just
    // written.
    const ComPtr<ITranslationEngineLocator> locator = CreateLocator();
    ASSERT_TRUE(locator);
    const Texts pairs = Pairs(*locator, 1);
    for (std::u16string_view pair : kDirectPairs) {
      EXPECT_EQ(std::count(pairs.begin(), pairs.end(), pair), 1) << ToUtf8(pair);
    }
    // One locator that cannot be created must not cost the others their pairs.
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), kCsCt), 1)
        << "the composite locator is still followed";
    EXPECT_EQ(Names(*locator, kCsCt, 1), Texts{std::u16string(kCsCtEngine)});
    // Removed within the same round, so the next case and the other tests find only the registered
    // engines.
    ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, entry.c_str()), 0);
  }
}

TEST_F(EngineLocatorProcessTest, AnEngineEntryWithoutBothLanguagesIsSkippedByBothLocators) {
  // A side written as nullopt is left out; a number is written as a DWORD.
  struct Side {
    std::optional<std::u16string> text;
    bool dword = false;
  };
  // Three ways for a language to read as empty, each tried on both sides: {} writes no value,
  // {u""} writes empty text, and {{}, true} writes a number where text is expected.
  const struct {
    const char* what;
    Side source, target;
  } kCases[] = {
      {"no source", {}, {u"Japanese"}},
      {"an empty source", {u""}, {u"Japanese"}},
      {"a DWORD source", {{}, true}, {u"Japanese"}},
      {"no target", {u"ChineseS"}, {}},
      {"an empty target", {u"ChineseS"}, {u""}},
      {"a DWORD target", {u"ChineseS"}, {{}, true}},
  };
  const std::u16string entry = std::u16string(kEnginesKey) + u"\\A Damaged Engine 1.0";
  // The dword flag is looked at first, so a side with that flag needs no text; a side with neither
  // writes nothing.
  const auto write = [](RegKey& key, std::u16string_view name, const Side& side) {
    if (side.dword) {
      ASSERT_EQ(key.WriteDword(name, 7), 0);
    } else if (side.text) {
      ASSERT_EQ(key.WriteString(name, *side.text), 0);
    }
  };
  // An entry let through would show as " to Japanese" or "ChineseS to ", with the separator at one
  // end.
  const auto has_empty_side = [](const std::u16string& pair) {
    return pair.starts_with(u" to ") || pair.ends_with(u" to ");
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    {
      auto key = RegKey::Create(HKEY_LOCAL_MACHINE, entry);
      ASSERT_TRUE(key);
      write(*key, u"SourceLanguage", c.source);
      write(*key, u"TranslationLanguage", c.target);
      // A ProgID is written as in a complete entry, so what sets the entry apart is its language
      // value.
      ASSERT_EQ(key->WriteString(u"TranslationEngine", u"PellamTest.DamagedEngine"), 0);
    }
    const ComPtr<ITranslationEngineLocator> locator = CreateLocator();
    ASSERT_TRUE(locator);
    // The direct pairs are the stand-in locator's own reading, the others the
    // composite locator's.
    const Texts direct = Pairs(*locator, 0);
    // A damaged entry that got through would make a seventh pair.
    EXPECT_EQ(direct.size(), std::size(kDirectPairs));
    const Texts all = Pairs(*locator, 1);
    for (const std::u16string& pair : all) EXPECT_FALSE(has_empty_side(pair)) << ToUtf8(pair);
    // Shows that the composite locator still answers; otherwise the loop above would pass simply
    // because its pairs were absent.
    EXPECT_EQ(std::count(all.begin(), all.end(), kCsCt), 1);
    ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, entry.c_str()), 0);
  }
}

}  // namespace
}  // namespace pellam
