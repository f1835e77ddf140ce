// The file references of styles: each kind in its own place, composite
// styles through their legs, the "Use..." switches, one comparison that
// ignores case, and failing objects that leave the lists whole.
#include "styles/transfer/style_file_references.h"

#include <gtest/gtest.h>

#include <map>

#include "common/style/preferences_accessor.h"
#include "common/testing/fake_preferences.h"
#include "interfaces/composite_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/text/utf.h"
#include "styles/transfer/user_data_kind.h"

namespace pellam::styles {
namespace {

using engine::testing::FakePreferences;
using Values = std::map<std::u16string, std::u16string>;

constexpr char kEJ[] = "English to Japanese";
constexpr char kJE[] = "Japanese to English";

// A composite style of two legs, each an ordinary style with its own language pair. Setting fail
// makes both leg getters fail while the pair names stay readable, so a test can break the access
// to the legs alone.
class Composite final
    : public ComObject<Composite, DispatchImpl<ICompositeTranslationPreferences>> {
 public:
  ComPtr<FakePreferences> input = MakeComObject<FakePreferences>();
  ComPtr<FakePreferences> output = MakeComObject<FakePreferences>();
  // The legs meet in Japanese: English to Japanese, then Japanese to Korean, together the pair
  // English to Korean.
  std::u16string input_pair = u"English to Japanese";
  std::u16string output_pair = u"Japanese to Korean";
  HRESULT fail = S_OK;

  HRESULT get_InputEnginePrefsObject(IDispatch** prefs) override { return Give(input, prefs); }
  HRESULT get_OutputEnginePrefsObject(IDispatch** prefs) override { return Give(output, prefs); }
  HRESULT get_CompositeLanguagePair(BSTR* pair) override {
    *pair = AllocBstr(u"English to Korean");
    return S_OK;
  }
  HRESULT get_InputEngineLanguagePair(BSTR* pair) override {
    *pair = AllocBstr(input_pair);
    return S_OK;
  }
  HRESULT get_OutputEngineLanguagePair(BSTR* pair) override {
    *pair = AllocBstr(output_pair);
    return S_OK;
  }

 private:
  HRESULT Give(const ComPtr<FakePreferences>& leg, IDispatch** prefs) {
    if (FAILED(fail)) return fail;
    return leg->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(prefs));
  }
};

ComPtr<FakePreferences> Style(Values values) {
  auto style = MakeComObject<FakePreferences>();
  style->values = std::move(values);
  return style;
}

IDispatch* Dispatch(const ComPtr<FakePreferences>& style) {
  return static_cast<IDispatch*>(style.Get());
}

// These references stand for files of several kinds in the tables, whatever their extension, so it
// is the kind passed in that decides which list is searched.
constexpr char16_t kA[] = u"file:///USER/a.zdujct";
constexpr char16_t kB[] = u"file:///USER/b.zdujct";
constexpr char16_t kNew[] = u"file:///USER/NEW.zdujct";

// A change of one style and what it leaves.
struct ChangeCase {
  const char* what;
  const char* direction;
  LONG kind;
  Values before;
  // The expected answer of Remove or Replace. Where it is false, the values must be exactly as
  // before.
  bool changed;
  Values after;  // the values that differ from `before` afterwards (a list
                 // written back ends with an empty entry)
};

// Compares the whole map, so a value changed or added without being listed in after fails too. In
// the first removal Dictionary_2 is not listed and must still be there, empty.
void ExpectValues(const ComPtr<FakePreferences>& style, const ChangeCase& c) {
  Values expected = c.before;
  for (const auto& [name, value] : c.after) expected[name] = value;
  EXPECT_EQ(style->values, expected) << c.what;
}

TEST(StyleFileReferencesTest, RemoveTakesTheFileOutOfItsKindsPlace) {
  // Removal closes the gap and writes an empty entry behind the last one kept. With a, b, A and an
  // empty entry in slots 0 to 3, both spellings of a go: b lands in slot 0 and the empty entry in
  // slot 1. Slots 2 and 3 keep their old text, which no longer counts because the list ends at the
  // first empty entry. A "Use..." switch turns to 0 only when its list has become empty.
  const ChangeCase cases[] = {
      {"user dictionary",
       kEJ,
       kUserDictionaries,
       {{u"Dictionary_0", kA}, {u"Dictionary_1", kB}, {u"Dictionary_2", u""}},
       true,
       {{u"Dictionary_0", kB}, {u"Dictionary_1", u""}}},
      {"TMA file in another case",
       kEJ,
       kTmaFiles,
       {{u"Dictionary_0", u"FILE:///user/A.ZDUJCT"}, {u"Dictionary_1", u""}},
       true,
       {{u"Dictionary_0", u""}}},
      {"every entry that names the file",
       kEJ,
       kUserDictionaries,
       {{u"Dictionary_0", kA},
        {u"Dictionary_1", kB},
        {u"Dictionary_2", u"file:///user/A.zdujct"},
        {u"Dictionary_3", u""}},
       true,
       {{u"Dictionary_0", kB}, {u"Dictionary_1", u""}}},
      {"not named", kEJ, kUserDictionaries, {{u"Dictionary_0", kB}}, false, {}},
      {"system dictionaries stay", kEJ, kSystemDictionaries, {{u"Dictionary_0", kA}}, false, {}},
      {"technical dictionaries stay",
       kEJ,
       kTechnicalDictionaries,
       {{u"Dictionary_0", kA}},
       false,
       {}},
      {"one of two pre-edit files: the switch stays on",
       kEJ,
       kPreEditFiles,
       {{u"PreEditFile_0", kA}, {u"PreEditFile_1", kB}, {u"UsePreEdit", u"1"}},
       true,
       {{u"PreEditFile_0", kB}, {u"PreEditFile_1", u""}}},
      {"the last post-edit file: the switch goes off",
       kEJ,
       kPostEditFiles,
       {{u"PostEditFile_0", kA}, {u"UsePostEdit", u"1"}},
       true,
       {{u"PostEditFile_0", u""}, {u"UsePostEdit", u"0"}}},
      {"the last sentence-end file",
       kEJ,
       kSefFiles,
       {{u"UserSEFFile_0", kA}, {u"UseUserSEF", u"1"}},
       true,
       {{u"UserSEFFile_0", u""}, {u"UseUserSEF", u"0"}}},
      {"a sentence-end file of the dictionary list is not one",
       kEJ,
       kSefFiles,
       {{u"Dictionary_0", kA}, {u"UseUserSEF", u"1"}},
       false,
       {}},
      {"learning folder, English to Japanese",
       kEJ,
       kLearningFiles,
       {{u"LearningDirectory", kA}},
       true,
       {{u"LearningDirectory", u""}}},
      {"learning files, Japanese to English",
       kJE,
       kLearningFiles,
       {{u"LearningFile_0", kA}, {u"UseLearning", u"1"}, {u"LearningDirectory", kA}},
       true,
       {{u"LearningFile_0", u""}, {u"UseLearning", u"0"}}},
      {"learning files elsewhere are kept nowhere",
       "Japanese to Korean",
       kLearningFiles,
       {{u"LearningFile_0", kA}, {u"LearningDirectory", kA}},
       false,
       {}},
      {"no kind", kEJ, 0x100, {{u"Dictionary_0", kA}}, false, {}},
  };
  for (const auto& c : cases) {
    const auto style = Style(c.before);
    EXPECT_EQ(StyleFileReferences(c.direction).Remove(Dispatch(style), c.kind, kA), c.changed)
        << c.what;
    ExpectValues(style, c);
  }
}

TEST(StyleFileReferencesTest, ReplacePutsTheNewNameWhereTheOldOneWas) {
  // The new reference takes the slot of the old one, so the order is kept: b, a becomes b, NEW,
  // with an empty entry written to slot 2. It is stored exactly as given, even for Japanese to
  // English, where the old name was in upper case. A replacement cannot empty a list, so no switch
  // has to follow it.
  const ChangeCase cases[] = {
      {"user dictionary",
       kEJ,
       kUserDictionaries,
       {{u"Dictionary_0", kB}, {u"Dictionary_1", kA}},
       true,
       {{u"Dictionary_1", kNew}, {u"Dictionary_2", u""}}},
      {"stored in another case (Japanese to English names are upper-cased)",
       kJE,
       kUserDictionaries,
       {{u"Dictionary_0", u"file:///USER/A.ZDUJCT"}},
       true,
       {{u"Dictionary_0", kNew}, {u"Dictionary_1", u""}}},
      {"pre-edit file: the switch is left alone",
       kEJ,
       kPreEditFiles,
       {{u"PreEditFile_0", kA}, {u"UsePreEdit", u"0"}},
       true,
       {{u"PreEditFile_0", kNew}, {u"PreEditFile_1", u""}}},
      {"learning folder",
       kEJ,
       kLearningFiles,
       {{u"LearningDirectory", kA}},
       true,
       {{u"LearningDirectory", kNew}}},
      {"learning file",
       kJE,
       kLearningFiles,
       {{u"LearningFile_0", kA}},
       true,
       {{u"LearningFile_0", kNew}, {u"LearningFile_1", u""}}},
      {"system dictionaries stay", kEJ, kSystemDictionaries, {{u"Dictionary_0", kA}}, false, {}},
      {"not named", kEJ, kTmaFiles, {{u"Dictionary_0", kB}}, false, {}},
  };
  for (const auto& c : cases) {
    const auto style = Style(c.before);
    // The new reference comes before the old one in the arguments. Both are strings, so swapping
    // them would compile and then find nothing to replace.
    EXPECT_EQ(StyleFileReferences(c.direction).Replace(Dispatch(style), c.kind, kNew, kA),
              c.changed)
        << c.what;
    ExpectValues(style, c);
  }
}

TEST(StyleFileReferencesTest, UsesFindsWhatRemoveAndReplaceChange) {
  const StyleFileReferences references(kEJ);
  // The kinds have entries of their own, so a search in the wrong list shows as a wrong answer: b
  // is found as a pre-edit file, but not as a post-edit file or a user dictionary.
  const auto style = Style({{u"Dictionary_0", u"builtin://SYS.sdjct"},
                            {u"Dictionary_1", u"FILE:///user/a.ZDUJCT"},
                            {u"PreEditFile_0", kB},
                            {u"LearningDirectory", u"file:///USER/LEARN"}});
  // References are compared whole, so LEAR does not match LEARN. System dictionaries are found
  // here although Remove and Replace leave them in place.
  const struct {
    LONG kind;
    const char16_t* reference;
    bool used;
  } cases[] = {
      {kUserDictionaries, kA, true},
      {kSystemDictionaries, u"builtin://sys.SDJCT", true},
      {kPreEditFiles, kB, true},
      {kPostEditFiles, kB, false},
      {kUserDictionaries, kB, false},
      {kLearningFiles, u"file:///user/learn", true},
      {kLearningFiles, u"file:///USER/LEAR", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(references.Uses(Dispatch(style), c.kind, c.reference), c.used)
        << c.kind << " " << ToUtf8(c.reference);
  }
}

TEST(StyleFileReferencesTest, ACompositeStyleFollowsThroughBothLegs) {
  auto composite = MakeComObject<Composite>();
  // The file sits in a different slot of each leg, and only the input leg has a learning folder,
  // so the checks below can tell which leg was reached.
  composite->input->values = {{u"Dictionary_0", kA}, {u"LearningDirectory", kA}};
  composite->output->values = {{u"Dictionary_0", kB}, {u"Dictionary_1", kA}};
  IDispatch* style = static_cast<IDispatch*>(composite.Get());
  // The composite pair's own name matches neither leg.
  const StyleFileReferences references("English to Korean");
  EXPECT_TRUE(references.Uses(style, kUserDictionaries, kA));
  EXPECT_TRUE(references.Uses(style, kLearningFiles, kA)) << "the English-Japanese leg's folder";

  // One call changes both legs: slot 0 of the input and slot 1 of the output. Stopping after the
  // first leg that matched would leave the output naming the old file.
  EXPECT_TRUE(references.Replace(style, kUserDictionaries, kNew, kA));
  EXPECT_EQ(composite->input->values[u"Dictionary_0"], kNew);
  EXPECT_EQ(composite->output->values[u"Dictionary_1"], kNew);
  EXPECT_EQ(composite->output->values[u"Dictionary_0"], kB);

  EXPECT_TRUE(references.Remove(style, kLearningFiles, kA));
  EXPECT_EQ(composite->input->values[u"LearningDirectory"], u"");
  EXPECT_FALSE(references.Remove(style, kLearningFiles, kA)) << "nothing left to remove";

  // From here on the legs cannot be had. A change answers false, but the question throws, because
  // false from Uses would read as "not in use" when that was never established.
  composite->fail = E_ACCESSDENIED;
  EXPECT_FALSE(references.Remove(style, kUserDictionaries, kNew));
  EXPECT_THROW(references.Uses(style, kUserDictionaries, kNew), HresultException);
}

TEST(StyleFileReferencesTest, AFailingStyleKeepsItsListsWhole) {
  const auto style = Style({{u"Dictionary_0", kA}, {u"Dictionary_1", kB}});
  // Reads fail while the values are still there. Writing back a list that could not be read would
  // shorten or empty it, so puts has to stay 0.
  style->fail_reads = E_FAIL;
  const StyleFileReferences references(kEJ);
  EXPECT_FALSE(references.Remove(Dispatch(style), kUserDictionaries, kA));
  EXPECT_FALSE(references.Replace(Dispatch(style), kUserDictionaries, kNew, kA));
  EXPECT_FALSE(references.ReplaceDictionary(Dispatch(style), kA, {kNew}));
  EXPECT_EQ(style->puts, 0) << "nothing is written after a failed read";
  EXPECT_THROW(references.Uses(Dispatch(style), kUserDictionaries, kA), HresultException);
  EXPECT_FALSE(references.Remove(nullptr, kUserDictionaries, kA));
}

TEST(StyleFileReferencesTest, ReplaceDictionaryInsertsTheNewReferencesInPlace) {
  const std::u16string t1 = u"builtin://T1.tdjct", t2 = u"builtin://T2.tdjct";
  // The list starts as b, OLD, Z. The first replacement decides for all: if it is empty or already
  // listed, whatever its case, the others are ignored too, so t1 is not added in the last two
  // rows. Otherwise they go in at the place of OLD, giving b, T1, T2, Z, and Z moves from slot 2
  // to slot 3.
  const struct {
    const char* what;
    std::vector<std::u16string> replacements;
    std::vector<std::u16string> after;
  } cases[] = {
      {"two new ones at its place", {t1, t2}, {kB, t1, t2, u"builtin://Z.tdjct"}},
      {"none: only taken out", {}, {kB, u"builtin://Z.tdjct"}},
      {"an empty first: only taken out", {u"", t1}, {kB, u"builtin://Z.tdjct"}},
      {"the first already listed: only taken out",
       {u"builtin://z.TDJCT", t1},
       {kB, u"builtin://Z.tdjct"}},
  };
  for (const auto& c : cases) {
    const auto style = Style({{u"Dictionary_0", kB},
                              {u"Dictionary_1", u"BUILTIN://OLD.tdjct"},
                              {u"Dictionary_2", u"builtin://Z.tdjct"}});
    EXPECT_TRUE(StyleFileReferences(kEJ).ReplaceDictionary(Dispatch(style), u"builtin://old.tdjct",
                                                           c.replacements))
        << c.what;
    PreferencesAccessor accessor(Dispatch(style));
    // The list is read back through the accessor, which leaves out the closing empty entry and
    // stale values behind it.
    EXPECT_EQ(accessor.GetDictionaryList(), c.after) << c.what;
  }
  const auto style = Style({{u"Dictionary_0", kB}});
  // The old reference is not in the list, so t1 is not appended either and nothing is written.
  EXPECT_FALSE(StyleFileReferences(kEJ).ReplaceDictionary(Dispatch(style), kA, {t1}));
  EXPECT_EQ(style->puts, 0);
}

}  // namespace
}  // namespace pellam::styles
