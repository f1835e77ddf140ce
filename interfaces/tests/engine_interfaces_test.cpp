/*
 * Pins down what clients of the translation engines depend on: vtable slots, dispatch ids,
 * ProgIDs, language pair names and type library contents. Expected values are mostly literals
 * written out here, so a change to the engine tables fails a test instead of passing unnoticed.
 * Tests that look things up through FindInterface or FindTypeLibrary call RegisterEngineInterfaces
 * first, while those that go straight to the pair table or to EngineTypeLibrary do not. The last
 * test takes the Japanese to ChineseT library as its baseline and compares the other pairs with
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/interface_registry.h"

namespace pellam {
namespace {

// The slots and dispatch ids clients compiled against the engines rely on.
TEST(EngineInterfacesTest, MembersKeepTheirSlotsAndDispids) {
  RegisterEngineInterfaces();
  struct Case {
    const IID* iid;
    // Counted from the start of the vtable. IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so
    // the first member a dual interface adds is slot 7.
    UINT slot;
    const char* name;
    // Unique only within one interface: 0x79 is ErrorInterface in one row and
    // GetRemoteTranslationEngine in another.
    DISPID dispid;
    InvokeKind kind;
  };
  // Slot and dispatch id have no common offset, so both are spelled out. Terminate has slot 7 and
  // id 1, a difference of 6, while IsSystemDictionaryName has slot 19 and id 12, a difference of
  // 7.
  const Case cases[] = {
      {&IID_ITranslationEngine3, 7, "TranslationEngineSpecification", 0x65, InvokeKind::kPropGet},
      {&IID_ITranslationEngine3, 10, "Preferences", 0x78, InvokeKind::kPropPut},
      {&IID_ITranslationEngine3, 12, "ErrorInterface", 0x79, InvokeKind::kPropPut},
      {&IID_ITranslationEngine3, 14, "Translate", 0x8d, InvokeKind::kMethod},
      {&IID_ITranslationEngine3, 16, "StartTranslation", 0x97, InvokeKind::kMethod},
      {&IID_IBackgroundTranslation2, 7, "Terminate", 1, InvokeKind::kMethod},
      {&IID_IBackgroundTranslation2, 10, "Start", 4, InvokeKind::kMethod},
      {&IID_IBackgroundTranslation2, 11, "TranslationContextResult", 5, InvokeKind::kPropGet},
      {&IID_ITranslationEngineSpecification, 11, "DetailedVersionInfo", 0x69, InvokeKind::kPropGet},
      {&IID_ITranslationEngineSpecification, 15, "TranslationEngineProgID", 0x6f,
       InvokeKind::kPropGet},
      {&IID_ITranslationEngineSpecification, 21, "GetRemoteTranslationEngine", 0x79,
       InvokeKind::kMethod},
      {&IID_IAlternateWordsInfo2, 15, "SimpleGenerateChosenInflection", 0x79, InvokeKind::kMethod},
      {&IID_IAlternateWordsInfo2, 19, "EnableAlternate", 0x84, InvokeKind::kMethod},
      {&IID_ISentenceEndFinder3, 8, "FindNextEndsTimed", 0xcb, InvokeKind::kMethod},
      {&IID_IStringArrayTranslationContext, 8, "GetString", 0x60020001, InvokeKind::kMethod},
      {&IID_ITranslationPreferences2, 19, "IsSystemDictionaryName", 12, InvokeKind::kMethod},
      {&IID_ITranslationPreferences2, 25, "IsPostEditDictionaryName", 18, InvokeKind::kMethod},
      {&IID_ITranslationPreferences, 21, "IsUserDictionaryName", 14, InvokeKind::kMethod},
      {&IID_IHNDictionaryInformation, 15, "IsValidNewFileName", 9, InvokeKind::kMethod},
      {&IID_ISimpleTranslationProgress, 9, "Done", 3, InvokeKind::kMethod},
      {&IID_IExampleSentenceSearch, 9, "Search", 3, InvokeKind::kMethod},
      {&IID_IExampleSentenceSearch2, 10, "SearchMany", 4, InvokeKind::kMethod},
  };
  for (const Case& c : cases) {
    const InterfaceDescriptor* itf = FindInterface(*c.iid);
    // ASSERT leaves the whole test, so a missing descriptor is not dereferenced but the rows after
    // it go unchecked. The EXPECT lines below let the loop carry on.
    ASSERT_NE(itf, nullptr) << c.name;
    EXPECT_TRUE(itf->dual) << itf->name;
    const MemberDescriptor* m = itf->FindBySlot(c.slot);
    ASSERT_NE(m, nullptr) << itf->name << " slot " << c.slot;
    EXPECT_EQ(m->name, c.name) << itf->name << " slot " << c.slot;
    EXPECT_EQ(m->dispid, c.dispid) << c.name;
    EXPECT_EQ(m->kind, c.kind) << c.name;
  }
  EXPECT_TRUE(FindInterface(IID_IStringArrayTranslationContext)->Extends(IID_ITranslationContext));
  EXPECT_TRUE(FindInterface(IID_IExampleSentenceSearch2)->Extends(IID_IExampleSentenceSearch));
  // Slot 7 is the first member after IDispatch; a parameter added or dropped there would change
  // how calls are packed.
  EXPECT_EQ(FindInterface(IID_IFancyTranslationSink)->FindBySlot(7)->params.size(), 12u);
}

TEST(EngineInterfacesTest, PairTableNamesAndTypeLibraries) {
  const EnginePair* jct = FindEnginePair("P21JCtTranslationEngine");
  ASSERT_NE(jct, nullptr);
  // The lookup is case-sensitive: the same letters with a lower-case jct find no row.
  EXPECT_EQ(FindEnginePair("P21jctTranslationEngine"), nullptr);
  EXPECT_EQ(EngineProgId(*jct), "P21JCtTranslationEngine.TranslationEngine");
  EXPECT_EQ(EngineLanguagePair(*jct), "Japanese to ChineseT");
  EXPECT_EQ(EngineFullName(*jct), "Pellam2020 J to Ct Translation Engine 11.0");
  EXPECT_EQ(GuidToString(jct->engine_clsid), "{FBDC0D8B-52B3-44B0-B9F4-129502656039}");

  RegisterEngineInterfaces();
  for (const EnginePair& pair : kEnginePairs) {
    const TypeLibraryDescriptor* lib = FindTypeLibrary(pair.libid);
    ASSERT_NE(lib, nullptr) << pair.program;
    // Compares addresses, not contents: the registry must hand out the very descriptor that
    // EngineTypeLibrary returns.
    EXPECT_EQ(lib, &EngineTypeLibrary(pair));
    EXPECT_EQ(lib->name, pair.library);
    EXPECT_EQ(lib->major_version, 11);
    // Must stop the test on failure, because the lines below index both entries. Their order is
    // fixed too, engine first and preferences second.
    ASSERT_EQ(lib->coclasses.size(), 2u);
    EXPECT_EQ(lib->coclasses[0].clsid, pair.engine_clsid);
    EXPECT_EQ(lib->coclasses[0].help_string,
              "Halvorn " + std::string(pair.short_tag) + " Translation Engine");
    EXPECT_EQ(lib->coclasses[1].clsid, pair.preferences_clsid);
    EXPECT_EQ(*lib->coclasses[0].interfaces[0].iid, IID_ITranslationEngine3);
  }
}

// Matching is exact. A ProgID is accepted plain or with the suffix .1, but not with .2, and the
// bare program name, a lower-case language pair and the empty string find nothing.
TEST(EngineInterfacesTest, EnginesAreNamedByProgIdOrByTheLanguagePairTheyAreListedFor) {
  const struct {
    const char* name;
    const char* program;  // null: no row
  } cases[] = {
      {"P21CsJTranslationEngine.TranslationEngine", "P21CsJTranslationEngine"},
      {"P21CsJTranslationEngine.TranslationEngine.1", "P21CsJTranslationEngine"},
      {"ChineseS to Japanese", "P21CsJTranslationEngine"},
      {"Japanese to ChineseT", "P21JCtTranslationEngine"},
      {"English to Japanese", "P21EJTranslationEngine"},
      // The script converters and the romaniser are made by ProgID only:
      // their pairs are the composite engine's or nobody's.
      {"P21CsCtTranslationEngine.TranslationEngine", "P21CsCtTranslationEngine"},
      {"ChineseS to ChineseT", nullptr},
      {"ChineseS to English", nullptr},
      {"P21CsJTranslationEngine", nullptr},
      {"P21CsJTranslationEngine.TranslationEngine.2", nullptr},
      {"chineses to japanese", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const EnginePair* pair = FindEngineByName(c.name);
    // Both sides turn null into the same "(none)" text, since a string_view must not be built from
    // a null pointer. A failure then also prints readable names.
    EXPECT_EQ(pair ? pair->program : std::string_view("(none)"),
              c.program ? std::string_view(c.program) : std::string_view("(none)"))
        << c.name;
  }
}

// The script conversion pairs declare no dictionary-browsing or alternate-word
// interface; everything else is the same as in the other pairs.
TEST(EngineInterfacesTest, PairsWithoutDictionariesLeaveTheirInterfacesOut) {
  // The views point into the descriptors' names, so the sets are valid only as long as those
  // descriptors live.
  const auto names = [](const TypeLibraryDescriptor& lib) {
    std::set<std::string_view> out;
    for (const InterfaceDescriptor* descriptor : lib.interfaces) out.insert(descriptor->name);
    return out;
  };
  // Looks at the first coclass, the engine itself. The set of IIDs relies on the ordering operator
  // that GUID defines.
  const auto coclass_iids = [](const TypeLibraryDescriptor& lib) {
    std::set<IID> out;
    for (const CoclassInterface& entry : lib.coclasses[0].interfaces) out.insert(*entry.iid);
    return out;
  };
  const TypeLibraryDescriptor& full = EngineTypeLibrary(*FindEnginePair("P21JCtTranslationEngine"));
  const std::set<std::string_view> all = names(full);
  for (const char* program : {"P21CsCtTranslationEngine", "P21CtCsTranslationEngine"}) {
    SCOPED_TRACE(program);
    const EnginePair& pair = *FindEnginePair(program);
    EXPECT_FALSE(pair.dictionary_interfaces);
    const TypeLibraryDescriptor& lib = EngineTypeLibrary(pair);
    std::set<std::string_view> left_out;
    const std::set<std::string_view> kept = names(lib);
    // set_difference needs both ranges sorted, which std::set guarantees. The result is what the
    // full library has and this one lacks.
    std::set_difference(all.begin(), all.end(), kept.begin(), kept.end(),
                        std::inserter(left_out, left_out.end()));
    EXPECT_EQ(left_out, (std::set<std::string_view>{"IAlternateWord3", "IAlternateWordsInfo2",
                                                    "IDictionaryBrowsingFinder",
                                                    "IUDValidationErrorDetails"}));
    // Four interfaces leave the library but only two of them were listed on the engine coclass, so
    // the expected set is the full one less those two.
    std::set<IID> expected = coclass_iids(full);
    expected.erase(IID_IAlternateWord3);
    expected.erase(IID_IDictionaryBrowsingFinder);
    EXPECT_EQ(coclass_iids(lib), expected);
  }
  // The remaining pairs must declare the same interface names as the baseline, so a dictionary
  // interface missing from just one of them is caught.
  for (const EnginePair& pair : kEnginePairs) {
    if (pair.dictionary_interfaces) EXPECT_EQ(names(EngineTypeLibrary(pair)), all) << pair.program;
  }
}

}  // namespace
}  // namespace pellam
