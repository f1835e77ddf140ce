// The composite style: where values are read and written, its saved record
// of three parts, the dirty state, copies and merges.
#include <gtest/gtest.h>

#include <thread>

#include "composite/tests/fake_engine.h"
#include "composite/tests/leg_preferences.h"
#include "composite/translation_preferences.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/storage/memory_stream.h"

namespace pellam::composite {
namespace {

using testing::FakeSpecification;
using testing::LegPreferences;
using Values = std::vector<std::pair<std::u16string, std::u16string>>;

// Checks a style that keeps a map of its own and sits on top of two LegPreferences objects, one
// for each engine. Make builds the style and leaves the legs in the fixture, so a test can act on
// the style and then look into a leg, or change a leg and look at the style. The tests follow a
// value on its way: reads that go to a leg or the own map, writes and clears that may reach both
// legs, saving and loading, cloning and merging. The last ones build a style from two engines.
std::u16string Read(ITranslationPreferences2* prefs, std::u16string_view name,
                    HRESULT expected = S_OK) {
  Bstr value;
  EXPECT_EQ(prefs->get_Preference(Bstr(name).Get(), value.Receive()), expected) << "reading";
  return std::u16string(value.view());
}

// Hands the result back unchecked, so callers assert it themselves and the writer threads can call
// it without gtest checks.
HRESULT Put(ITranslationPreferences2* prefs, std::u16string_view name, std::u16string_view value) {
  return prefs->put_Preference(Bstr(name).Get(), Bstr(value).Get());
}

UINT ChangeCount(ITranslationPreferences2* prefs) {
  UINT count = 0;
  EXPECT_EQ(prefs->get_ChangeCount(&count), S_OK);
  return count;
}

// Gives the content from the first byte on, so it can be called right after a Save to the same
// stream.
std::vector<BYTE> Bytes(IStream* stream) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(ReadStreamBytes(stream, &bytes), S_OK);
  return bytes;
}

class CompositePreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override { CoUninitialize(); }

  // Both legs hold the same names, but "Side" differs, so its value tells which object answered.
  // Each call replaces input_ and output_: a test that makes two styles must keep the first pair
  // of pointers itself if it still needs them.
  ComPtr<TranslationPreferences> Make(std::u16string input_pair = u"ChineseS to English",
                                      std::u16string output_pair = u"English to Korean") {
    input_ = MakeComObject<LegPreferences>(Values{{u"Side", u"input"}, {u"HTML", u"0"}});
    output_ = MakeComObject<LegPreferences>(Values{{u"Side", u"output"}, {u"HTML", u"0"}});
    // The first string names the whole chain and the next two its legs. Only those two are varied
    // by the tests, as they decide where reads go.
    return MakeComObject<TranslationPreferences>(TranslationPreferences::Legs{
        u"ChineseS to Korean", std::move(input_pair), std::move(output_pair),
        static_cast<ITranslationPreferences2*>(input_.Get()),
        static_cast<ITranslationPreferences2*>(output_.Get())});
  }

  ComPtr<LegPreferences> input_, output_;
};

struct RoutingCase {
  std::u16string input_pair, output_pair;
  std::u16string answer;  // "input", "output" or "own"
};

class RoutingTest : public CompositePreferencesTest,
                    public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(RoutingTest, ReadsComeFromTheEnglishJapaneseLegWhenThereIsOne) {
  const RoutingCase& c = GetParam();
  auto prefs = Make(c.input_pair, c.output_pair);
  // "Side" goes into the own map only, so the three objects now hold three different values.
  // Without this the rows expecting "own" would fail with E_INVALIDARG.
  ASSERT_EQ(Put(prefs.Get(), u"Side", u"own"), S_OK);
  EXPECT_EQ(Read(prefs.Get(), u"Side"), c.answer);
}

// A leg is used only if its pair joins English and Japanese, in either direction; Japanese
// together with ChineseS is not enough. When both legs qualify, as in the fifth row, the input leg
// wins. The last row shows that letter case counts in pair names.
INSTANTIATE_TEST_SUITE_P(
    Pairs, RoutingTest,
    ::testing::Values(RoutingCase{u"ChineseS to English", u"English to Korean", u"own"},
                      RoutingCase{u"ChineseS to Japanese", u"Japanese to English", u"output"},
                      RoutingCase{u"Korean to English", u"English to Japanese", u"output"},
                      RoutingCase{u"Japanese to English", u"English to Korean", u"input"},
                      RoutingCase{u"English to Japanese", u"Japanese to English", u"input"},
                      RoutingCase{u"english to japanese", u"Korean to French", u"own"}));

TEST_F(CompositePreferencesTest, AMissingNameIsAnErrorFromTheOwnMapOrTheLeg) {
  auto prefs = Make();
  Read(prefs.Get(), u"Nothing", E_INVALIDARG);
  auto routed = Make(u"Japanese to English", u"English to Korean");
  // Here the read goes to the input leg, whose E_INVALIDARG comes through as the style's own
  // answer.
  Read(routed.Get(), u"Nothing", E_INVALIDARG);
  // The missing out pointer is what counts here: the answer is E_POINTER and not the E_INVALIDARG
  // of an unknown name.
  EXPECT_EQ(prefs->get_Preference(Bstr(u"Side").Get(), nullptr), E_POINTER);
}

TEST_F(CompositePreferencesTest, WritesChangeTheOwnMapOnceAndMarkupSwitchesReachBothLegs) {
  auto prefs = Make();
  // Taken as a base because the legs were filled on creation and may already contribute to the
  // count.
  const UINT before = ChangeCount(prefs.Get());
  ASSERT_EQ(Put(prefs.Get(), u"Tone", u"polite"), S_OK);
  ASSERT_EQ(Put(prefs.Get(), u"Tone", u"polite"), S_OK);
  EXPECT_EQ(ChangeCount(prefs.Get()), before + 1) << "an equal value changes nothing";
  // An ordinary name stays in the own map; only markup switches such as HTML are passed down.
  EXPECT_FALSE(input_->Get(u"Tone"));

  ASSERT_EQ(Put(prefs.Get(), u"HTML", u"1"), S_OK);
  EXPECT_EQ(input_->Get(u"HTML"), u"1");
  EXPECT_EQ(output_->Get(u"HTML"), u"1");
  // Names are compared with their letter case, so this is a new entry beside "HTML" and not a
  // change to it.
  ASSERT_EQ(Put(prefs.Get(), u"html", u"2"), S_OK);
  EXPECT_EQ(input_->Get(u"HTML"), u"1") << "other letter case stays in the own map";
  EXPECT_FALSE(input_->Get(u"html"));
  EXPECT_EQ(Read(prefs.Get(), u"html"), u"2");
}

TEST_F(CompositePreferencesTest, ClearsFollowTheOwnMap) {
  auto prefs = Make();
  // Both legs hold "HTML", but the own map decides: as it lacks the name, the clear fails and is
  // not passed on.
  EXPECT_EQ(prefs->ClearPreference(Bstr(u"HTML").Get()), E_INVALIDARG) << "not in the own map";
  EXPECT_EQ(input_->Get(u"HTML"), u"0");
  EXPECT_EQ(prefs->ClearAllPreferences(), S_OK);
  EXPECT_EQ(input_->Get(u"Side"), u"input") << "an empty own map leaves the legs alone";
  // Shows that the legs were not even asked, which their unchanged values alone would not prove.
  EXPECT_TRUE(input_->calls().empty());

  ASSERT_EQ(Put(prefs.Get(), u"SGML", u"1"), S_OK);
  // Keeps the own map from being empty once "SGML" is cleared. Otherwise the ClearAllPreferences
  // below would leave the legs alone, as it did above.
  ASSERT_EQ(Put(prefs.Get(), u"Tone", u"plain"), S_OK);
  EXPECT_EQ(prefs->ClearPreference(Bstr(u"SGML").Get()), S_OK);
  EXPECT_FALSE(output_->Get(u"SGML"));
  EXPECT_EQ(prefs->ClearAllPreferences(), S_OK);
  Read(prefs.Get(), u"Tone", E_INVALIDARG);
  // When the clear does reach the legs it empties them completely, including "Side", which the
  // style never wrote.
  EXPECT_FALSE(input_->Get(u"Side"));
  EXPECT_FALSE(output_->Get(u"Side"));
}

TEST_F(CompositePreferencesTest, TagsAreTheOwnNamesInOrder) {
  auto prefs = Make();
  Variant tags;
  ASSERT_EQ(prefs->get_PreferenceTags(tags.Receive()), S_OK);
  EXPECT_EQ(tags->vt, VT_ARRAY | VT_BSTR);
  // No names still means a real array of length 0, so callers can lock it without a special case.
  // The lock is a temporary and is released before tags is filled again; a locked array cannot be
  // destroyed.
  EXPECT_EQ(SafeArrayDataLock(tags->parray).size(), 0u);
  ASSERT_EQ(Put(prefs.Get(), u"b", u"1"), S_OK);
  ASSERT_EQ(Put(prefs.Get(), u"B", u"1"), S_OK);
  ASSERT_EQ(Put(prefs.Get(), u"a", u"1"), S_OK);
  ASSERT_EQ(prefs->get_PreferenceTags(tags.Receive()), S_OK);
  SafeArrayDataLock data(tags->parray);
  std::vector<std::u16string> names;
  for (BSTR name : data.Elements<BSTR>()) names.emplace_back(BstrView(name));
  // Sorted by character code and not by insertion: B is 0x42, a is 0x61 and b is 0x62. Names that
  // differ only in case count as two.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"a", u"b"}));
}

TEST_F(CompositePreferencesTest, TheRecordIsTheOwnMapThenBothLegsAndLoadsBack) {
  auto prefs = Make();
  ComPtr<IStream> empty_own;
  ASSERT_EQ(CreateMemoryStream(empty_own.GetAddressOf()), S_OK);
  ASSERT_EQ(prefs->Save(empty_own.Get(), TRUE), S_OK);
  // An empty own map is just its count, four zero bytes. The legs' records follow directly with
  // nothing between them, so each part must be read to exactly its own end for the next to start
  // right.
  std::vector<BYTE> expected{0, 0, 0, 0};
  for (LegPreferences* leg : {input_.Get(), output_.Get()}) {
    ComPtr<IStream> alone;
    ASSERT_EQ(CreateMemoryStream(alone.GetAddressOf()), S_OK);
    ASSERT_EQ(leg->Save(alone.Get(), FALSE), S_OK);
    const std::vector<BYTE> record = Bytes(alone.Get());
    expected.insert(expected.end(), record.begin(), record.end());
  }
  EXPECT_EQ(Bytes(empty_own.Get()), expected);

  ASSERT_EQ(Put(prefs.Get(), u"Tone", u"polite"), S_OK);
  ASSERT_EQ(Put(prefs.Get(), u"HTML", u"1"), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
  ASSERT_EQ(prefs->Save(stream.Get(), FALSE), S_OK);

  // From here on input_ and output_ are the legs of the copy. They start with "HTML" as "0", so
  // finding "1" below proves that they were loaded.
  auto copy = Make();  // fresh legs
  ComPtr<IStream> reading;
  ASSERT_EQ(CreateMemoryStream(Bytes(stream.Get()), reading.GetAddressOf()), S_OK);
  ASSERT_EQ(copy->Load(reading.Get()), S_OK);
  EXPECT_EQ(Read(copy.Get(), u"Tone"), u"polite");
  EXPECT_EQ(input_->Get(u"HTML"), u"1") << "the legs loaded their own parts";
  // Would be "input" if the two leg records had been read in the wrong order.
  EXPECT_EQ(output_->Get(u"Side"), u"output");
  EXPECT_EQ(output_->Get(u"HTML"), u"1");
}

TEST_F(CompositePreferencesTest, ABrokenRecordFailsAndLosesNothing) {
  auto prefs = Make();
  ASSERT_EQ(Put(prefs.Get(), u"Tone", u"polite"), S_OK);
  // Numbers are four bytes, lowest first, and lengths count UTF-16 units. The second record
  // announces one entry with a name of 4 units but holds only one. The third claims 0x7FFFFFFF
  // units, which must fail as a read error. The fourth has a complete entry "x" with an empty
  // value, 4 + 4 + 2 + 4 = 14 bytes, and ends where the input leg should begin.
  const std::vector<std::vector<BYTE>> broken = {
      {},                                            // no count
      {1, 0, 0, 0, 4, 0, 0, 0, 'T', 0},              // a name cut short
      {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},          // an over-long name
      {1, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0, 0, 0},  // the own part only: no legs
  };
  for (const auto& bytes : broken) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateMemoryStream(bytes, stream.GetAddressOf()), S_OK);
    EXPECT_EQ(prefs->Load(stream.Get()), STG_E_READFAULT);
    EXPECT_EQ(Read(prefs.Get(), u"Tone"), u"polite");
    // For the fourth record this is the real test: its own part is readable, yet "x" must not be
    // taken over because the legs could not be loaded.
    Read(prefs.Get(), u"x", E_INVALIDARG);
  }
  // Load and Save also have forms for IStorage, so a bare nullptr would be ambiguous.
  EXPECT_EQ(prefs->Load(static_cast<IStream*>(nullptr)), STG_E_INVALIDPOINTER);
  EXPECT_EQ(prefs->Save(static_cast<IStream*>(nullptr), TRUE), STG_E_INVALIDPOINTER);
}

TEST_F(CompositePreferencesTest, DirtyFollowsTheWholeChangeCount) {
  auto prefs = Make();
  EXPECT_EQ(prefs->IsDirty(), S_OK) << "the legs were filled: their counts are not saved";
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
  // TRUE asks Save to clear the dirty state, which makes the present count the one that later
  // calls are compared with.
  ASSERT_EQ(prefs->Save(stream.Get(), TRUE), S_OK);
  EXPECT_EQ(prefs->IsDirty(), S_FALSE);
  ASSERT_EQ(Put(prefs.Get(), u"Tone", u"polite"), S_OK);
  EXPECT_EQ(prefs->IsDirty(), S_OK);
  ASSERT_EQ(prefs->Save(stream.Get(), FALSE), S_OK);
  EXPECT_EQ(prefs->IsDirty(), S_OK) << "a save that does not clear";
  ASSERT_EQ(prefs->Save(stream.Get(), TRUE), S_OK);
  EXPECT_EQ(prefs->IsDirty(), S_FALSE);
  // Written straight to the leg, past the style. The style still notices, because the legs' counts
  // are part of what it compares.
  ASSERT_EQ(Put(output_.Get(), u"Side", u"changed"), S_OK);
  EXPECT_EQ(prefs->IsDirty(), S_OK) << "a change made in a leg";
  ASSERT_EQ(prefs->IncrementChangeCount(), S_OK);
  EXPECT_EQ(prefs->IsDirty(), S_OK);
}

TEST_F(CompositePreferencesTest, CloneCopiesTheOwnMapAndClonesBothLegs) {
  auto prefs = Make();
  ASSERT_EQ(Put(prefs.Get(), u"Tone", u"polite"), S_OK);
  ComPtr<IDispatch> copy;
  ASSERT_EQ(prefs->Clone(copy.GetAddressOf()), S_OK);
  ComPtr<ITranslationPreferences2> typed;
  // A clone is again a full composite style, so it must answer for both interfaces and not just
  // the plain preferences one.
  ComPtr<ICompositeTranslationPreferences> composite;
  ASSERT_EQ(copy.As(&typed), S_OK);
  ASSERT_EQ(copy.As(&composite), S_OK);
  EXPECT_EQ(Read(typed.Get(), u"Tone"), u"polite");
  Bstr pair;
  ASSERT_EQ(composite->get_OutputEngineLanguagePair(pair.Receive()), S_OK);
  EXPECT_EQ(pair.view(), u"English to Korean");
  ComPtr<IDispatch> cloned_input;
  ASSERT_EQ(composite->get_InputEnginePrefsObject(cloned_input.GetAddressOf()), S_OK);
  // Both sides are IDispatch pointers reached by the same route, so they can be compared directly.
  // Equal pointers would mean that clone and original share a leg.
  EXPECT_NE(cloned_input.Get(),
            static_cast<IDispatch*>(static_cast<ITranslationPreferences2*>(input_.Get())));
  ASSERT_EQ(Put(typed.Get(), u"Tone", u"plain"), S_OK);
  EXPECT_EQ(Read(prefs.Get(), u"Tone"), u"polite") << "independent";
  // The list holds nothing but the clone: filling the leg in its constructor is not recorded, and
  // the writes of "Tone" never reached it.
  EXPECT_EQ(input_->calls(), std::vector<std::u16string>{u"clone"});
  EXPECT_EQ(prefs->Clone(nullptr), E_INVALIDARG);
}

TEST_F(CompositePreferencesTest, MergeTakesOwnValuesAndMergesLegIntoLeg) {
  auto target = Make();
  // The second Make overwrites the members, so the target's legs are kept here to be checked after
  // the merge. From the next line on input_ belongs to the source.
  auto target_input = input_, target_output = output_;
  auto source = Make();
  ASSERT_EQ(Put(source.Get(), u"Tone", u"polite"), S_OK);
  ASSERT_EQ(Put(input_.Get(), u"Only", u"in source input"), S_OK);
  ASSERT_EQ(target->MergeInPreferences(static_cast<ITranslationPreferences2*>(source.Get())), S_OK);
  EXPECT_EQ(Read(target.Get(), u"Tone"), u"polite");
  EXPECT_EQ(target_input->Get(u"Only"), u"in source input");
  // Input goes into input and output into output; a value from the source's input leg must not
  // turn up on the other side.
  EXPECT_FALSE(target_output->Get(u"Only"));

  auto plain = MakeComObject<LegPreferences>(Values{{u"Plain", u"yes"}});
  // A plain preferences object has no legs to merge, so the call fails in its second half. What
  // the first half copied is not rolled back, and a caller must not read the failure as "nothing
  // changed".
  EXPECT_EQ(target->MergeInPreferences(static_cast<ITranslationPreferences2*>(plain.Get())),
            E_NOINTERFACE);
  EXPECT_EQ(Read(target.Get(), u"Plain"), u"yes") << "own values merged before the failure";
  EXPECT_EQ(target->MergeInPreferences(nullptr), E_INVALIDARG);
}

TEST_F(CompositePreferencesTest, MergeReadsTagListsOfBstrsOrVariantsOnly) {
  auto target = Make();
  auto source = MakeComObject<LegPreferences>(Values{{u"Tone", u"polite"}});
  auto merge = [&] {
    return target->MergeInPreferences(static_cast<ITranslationPreferences2*>(source.Get()));
  };
  SafeArray variants = SafeArray::Vector(VT_VARIANT, 1);
  {
    // Unlocks at the end of the block, before Detach gives the array to tags_override. The string
    // allocated here belongs to the array and goes with it.
    SafeArrayDataLock data(variants.Get());
    VARIANT& name = data.Elements<VARIANT>()[0];
    name.vt = VT_BSTR;
    name.bstrVal = AllocBstr(u"Tone");
  }
  source->tags_override->vt = VT_ARRAY | VT_VARIANT;
  source->tags_override->parray = variants.Detach();
  // This source always fails at the legs, so E_NOINTERFACE shows that the tag list itself was
  // accepted. The two lists below are rejected earlier, each with a code of its own.
  EXPECT_EQ(merge(), E_NOINTERFACE) << "the source is not composite";
  EXPECT_EQ(Read(target.Get(), u"Tone"), u"polite");

  // A single string, where an array is required.
  source->tags_override = Variant(u"Tone");
  EXPECT_EQ(merge(), E_INVALIDARG);
  // Resets the variant before its fields are set by hand. Writing vt and parray over the string
  // would lose the string without releasing it.
  source->tags_override = Variant();
  source->tags_override->vt = VT_ARRAY | VT_I4;
  source->tags_override->parray = SafeArray::Vector(VT_I4, 1).Detach();
  EXPECT_EQ(merge(), DISP_E_BADVARTYPE);
}

TEST_F(CompositePreferencesTest, ValidateAsksTheInputLegThenTheOutputLeg) {
  auto prefs = Make();
  EXPECT_EQ(prefs->Validate(nullptr), S_OK);
  input_->validate_answer = E_ACCESSDENIED;
  EXPECT_EQ(prefs->Validate(nullptr), E_ACCESSDENIED);
  // One entry from the first Validate, when both legs agreed. A second one would mean that the
  // output leg was asked although the input leg had already refused.
  EXPECT_EQ(output_->calls(), std::vector<std::u16string>{u"validate"})
      << "the output leg is not asked after the input leg fails";
  EXPECT_EQ(prefs->ValidateDictionary(Bstr(u"x").Get(), nullptr), E_FAIL);
}

TEST_F(CompositePreferencesTest, DictionaryNames) {
  auto prefs = Make();
  // Both endings count, in either letter case, but only at the very end of the name and with at
  // least one character before the dot. So ".zdmej" alone is no dictionary name, and neither is
  // "zdmej" without a dot.
  const std::pair<const char16_t*, LONG> cases[] = {
      {u"/home/u/Pellam/memory.zdmej", 1},
      {u"memory.ZDMJE", 1},
      {u"user.zdmej.bak", 0},
      {u"zdmej", 0},
      {u".zdmej", 0},
      {u"", 0},
  };
  for (const auto& [name, expected] : cases) {
    // Neither 0 nor 1, so a call that returns S_OK without writing its answer is caught.
    LONG valid = -1;
    EXPECT_EQ(prefs->IsTMADictionaryName(Bstr(name).Get(), &valid), S_OK);
    EXPECT_EQ(valid, expected) << std::string(name,
                                              name + std::char_traits<char16_t>::length(name));
  }
  LONG valid = -1;
  // A null name is treated like an empty one: success with the answer 0, not an error.
  EXPECT_EQ(prefs->IsTMADictionaryName(nullptr, &valid), S_OK);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(prefs->IsUserDictionaryName(Bstr(u"a.zdmej").Get(), &valid), S_OK);
  // The ending belongs to another kind of dictionary, so the user dictionary check answers 0 to a
  // name that the check above would accept.
  EXPECT_EQ(valid, 0);
  Variant suffixes;
  ASSERT_EQ(prefs->get_DictionarySuffixes(suffixes.Receive()), S_OK);
  EXPECT_EQ(suffixes->vt, VT_ARRAY | VT_BSTR);
}

TEST_F(CompositePreferencesTest, StorageKeepsTheRecordInContents) {
  auto prefs = Make();
  CLSID clsid{};
  ASSERT_EQ(prefs->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, MakeGuid("B0C9EC33-CD39-476A-98E2-3B9B84A39C08"));
  ComPtr<IPersist> persist;
  // GetClassID can be called on the object, but IPersist itself is not offered to QueryInterface;
  // callers have to ask for a more specific interface.
  EXPECT_EQ(prefs.As(&persist), E_NOINTERFACE);
  EXPECT_EQ(prefs->InitNew(nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(prefs->Load(static_cast<IStorage*>(nullptr)), STG_E_INVALIDPOINTER);
  ULARGE_INTEGER size{};
  ASSERT_EQ(prefs->GetSizeMax(&size), S_OK);
  // The strings held here need far less than 10240 bytes, so the answer is an upper bound with
  // room to spare and not the exact size of the record.
  EXPECT_GE(size.QuadPart, 10240u);
}

TEST_F(CompositePreferencesTest, ConcurrentWritersLoseNoChange) {
  auto prefs = Make();
  const UINT before = ChangeCount(prefs.Get());
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Thread t and step i give a name of their own, from "naA" to "ndr", so each of the 200
        // writes is a change. This needs names that keep their letter case: steps 0 and 32 of a
        // thread differ only as A and a.
        Put(prefs.Get(), u"n" + std::u16string(1, u'a' + t) + std::u16string(1, u'A' + i), u"v");
      }
    });
  }
  for (std::thread& w : writers) w.join();
  // Two writers that both read the same old count would leave the total short of 4 * 50. Put's
  // results are not checked in the threads, so this also catches a failed write.
  EXPECT_EQ(ChangeCount(prefs.Get()), before + 200);
}

// --- A style for a new composite engine --------------------------------------

class DefaultsEngine final : public ComObject<DefaultsEngine, DispatchImpl<ITranslationEngine3>> {
 public:
  // The two languages end up in the engine's specification. A failure code in the third argument
  // makes GetDefaultPreferences fail while the specification still works.
  DefaultsEngine(std::u16string source, std::u16string target, HRESULT defaults = S_OK)
      : spec_(MakeComObject<FakeSpecification>(std::move(source), std::move(target))),
        defaults_(defaults) {}
  // Public so that a test can compare the pointer and change values later. GetDefaultPreferences
  // hands out this very object and not a copy.
  ComPtr<LegPreferences> preferences = MakeComObject<LegPreferences>();

  HRESULT get_TranslationEngineSpecification(IDispatch** description) override {
    *description = static_cast<ITranslationEngineSpecification*>(spec_.Get());
    (*description)->AddRef();
    return S_OK;
  }
  HRESULT GetDefaultPreferences(IDispatch** out) override {
    if (FAILED(defaults_)) return defaults_;
    *out = static_cast<ITranslationPreferences2*>(preferences.Get());
    (*out)->AddRef();
    return S_OK;
  }
  // Building a style gets by with the two calls above, so the rest of the interface only has to
  // exist.
  HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_Preferences(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_Preferences(IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_ErrorInterface(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_ErrorInterface(IDispatch*) override { return E_NOTIMPL; }
  HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT TranslateOneSentence(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT StartTranslation(IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch**) override {
    return E_NOTIMPL;
  }

 private:
  ComPtr<FakeSpecification> spec_;
  const HRESULT defaults_;
};

TEST_F(CompositePreferencesTest, ANewEnginesStyleNamesItsLegsAfterTheEngines) {
  auto input = MakeComObject<DefaultsEngine>(u"ChineseS", u"Japanese");
  auto output = MakeComObject<DefaultsEngine>(u"Japanese", u"English");
  auto prefs = TranslationPreferences::ForEngines(u"ChineseS to English",
                                                  static_cast<ITranslationEngine3*>(input.Get()),
                                                  static_cast<ITranslationEngine3*>(output.Get()));
  Bstr pair;
  ASSERT_EQ(prefs->get_InputEngineLanguagePair(pair.Receive()), S_OK);
  // Put together from the engine's source and target language with " to " between them. That form
  // matters, since the pair names decide where reads go.
  EXPECT_EQ(pair.view(), u"ChineseS to Japanese");
  ASSERT_EQ(prefs->get_CompositeLanguagePair(pair.Receive()), S_OK);
  EXPECT_EQ(pair.view(), u"ChineseS to English");
  ComPtr<IDispatch> leg;
  ASSERT_EQ(prefs->get_OutputEnginePrefsObject(leg.GetAddressOf()), S_OK);
  // The style takes the engine's default object itself as its leg, without cloning it.
  EXPECT_EQ(leg.Get(), static_cast<IDispatch*>(
                           static_cast<ITranslationPreferences2*>(output->preferences.Get())));
  ASSERT_EQ(Put(output->preferences.Get(), u"Tone", u"from the J-E engine"), S_OK);
  // The output pair is "Japanese to English", so this read goes to the output leg. The value was
  // set on the engine's object after the style was made and is seen because the two are shared.
  EXPECT_EQ(Read(prefs.Get(), u"Tone"), u"from the J-E engine");
}

TEST_F(CompositePreferencesTest, ANewEnginesStyleNeedsTwoWorkingEngines) {
  auto engine = MakeComObject<DefaultsEngine>(u"ChineseS", u"Japanese");
  auto failing = MakeComObject<DefaultsEngine>(u"Japanese", u"English", E_ACCESSDENIED);
  auto not_engine = MakeComObject<LegPreferences>();
  // ForEngines reports failure by throwing, so the code is taken out of the exception; S_OK stands
  // for a call that did not throw.
  auto hr_of = [](auto make) {
    try {
      make();
    } catch (const HresultException& e) {
      return e.hr();
    }
    return S_OK;
  };
  IDispatch* good = static_cast<ITranslationEngine3*>(engine.Get());
  // A missing engine gets the same code as the next case, an object that is no engine.
  EXPECT_EQ(hr_of([&] { TranslationPreferences::ForEngines(u"p", good, nullptr); }), E_NOINTERFACE);
  EXPECT_EQ(hr_of([&] {
              TranslationPreferences::ForEngines(
                  u"p", static_cast<ITranslationPreferences2*>(not_engine.Get()), good);
            }),
            E_NOINTERFACE);
  // Here both objects are engines, so the code of the failing GetDefaultPreferences comes through
  // unchanged.
  EXPECT_EQ(hr_of([&] {
              TranslationPreferences::ForEngines(u"p", good,
                                                 static_cast<ITranslationEngine3*>(failing.Get()));
            }),
            E_ACCESSDENIED);
}

}  // namespace
}  // namespace pellam::composite
