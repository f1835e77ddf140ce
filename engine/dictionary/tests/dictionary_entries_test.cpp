// The schema and entry objects, and user-word validation with what the
// client's error object receives.
#include <gtest/gtest.h>

#include "common/testing/fake_preferences.h"
#include "common/testing/recording_error_sink.h"
#include "engine/dictionary/dictionary_browsing_manager.h"
#include "engine/dictionary/dictionary_browsing_single_entry.h"
#include "engine/dictionary/dictionary_browsing_ud_entry.h"
#include "engine/dictionary/tests/dictionary_client_objects.h"
#include "platform/com/error_info.h"

namespace pellam::engine::dictionary {
namespace {

using engine::testing::FakePreferences;
using engine::testing::RecordingErrorSink;
using testing::As;
using testing::ReadEntry;

// `hr` comes from a getter called in the argument list, so `list` is already filled when the body
// runs; being a reference, it shows the new value. An empty answer must still be an array of
// strings, not an empty variant.
std::vector<std::u16string> List(HRESULT hr, Variant& list) {
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(list.vt(), VT_ARRAY | VT_BSTR);
  return VariantToWStringVector(*list);
}

// The returned face holds a reference of its own, which keeps the entry alive once `made` is gone.
ComPtr<IDictionaryLookupResultEntry> Single(EntryTexts texts) {
  auto made = MakeComObject<DictionaryBrowsingSingleEntry>(std::move(texts));
  return As<IDictionaryLookupResultEntry>(made->Identity());
}

ComPtr<IDictionaryLookupResultEntry_UDEntry> Editable(EntryTexts texts) {
  return As<IDictionaryLookupResultEntry_UDEntry>(DictionaryBrowsingUDEntry::Make(texts).Get());
}

// Works like List: the getter in the first argument has filled `text` before it is read here.
std::u16string Text(HRESULT hr, Bstr& text) {
  EXPECT_EQ(hr, S_OK);
  return std::u16string(BstrView(text.Get()));
}

TEST(DictionaryEntryTest, SourceInflectionListsByName) {
  // An expected {u""} is a list of one empty string, while {} is a list without items. The rows
  // keep the two apart: a known name with an empty text gives the first, an unknown name the
  // second.
  struct Case {
    std::u16string singular, plural, name;
    std::vector<std::u16string> expected;
  } cases[] = {
      {u"猫", u"ねこ", u"Match Any Inflection", {u"猫", u"ねこ"}},
      {u"", u"ねこ", u"Match Any Inflection", {u"ねこ"}},
      {u"", u"", u"Match Any Inflection", {}},
      {u"", u"ねこ", u"Singular", {u""}},
      {u"猫", u"", u"Plural", {u""}},
      {u"猫", u"ねこ", u"Base Form", {}},
  };
  for (const Case& c : cases) {
    const auto entry = Single({c.singular, c.plural, u"Noun", u"貓", u"builtin://System"});
    Variant list;
    // The names are plain ASCII, so narrowing them one character at a time for the failure message
    // loses nothing.
    EXPECT_EQ(List(entry->get_SourceInflection(Bstr(c.name).Get(), list.Receive()), list),
              c.expected)
        << std::string(c.name.begin(), c.name.end());
  }
}

TEST(DictionaryEntryTest, EditableFaceReadsAndWritesItsOwnTexts) {
  const auto entry = Editable({u"", u"ねこ", u"Noun", u"貓", u"file:///User.zdujct"});
  Bstr text;
  // On this face the getter gives one string, not a list. Asked for any form, it passes over the
  // empty singular and answers with the plural.
  EXPECT_EQ(
      Text(entry->get_SourceInflection(Bstr(u"Match Any Inflection").Get(), text.Receive()), text),
      u"ねこ");
  // An unknown name is no error here: the call succeeds and gives a null string.
  EXPECT_EQ(entry->get_SourceInflection(Bstr(u"Base Form").Get(), text.Receive()), S_OK);
  EXPECT_EQ(text.Get(), nullptr);

  // The translation side cannot give the entry another part of speech.
  EXPECT_EQ(entry->put_TranslationPartOfSpeech(Bstr(u"Verb").Get()), E_FAIL);
  // An empty part of speech is accepted but changes nothing, as the next line shows: the entry is
  // still a "Noun".
  EXPECT_EQ(entry->put_TranslationPartOfSpeech(Bstr(u"").Get()), S_OK);
  EXPECT_EQ(Text(entry->get_SourcePartOfSpeech(text.Receive()), text), u"Noun");
  // The two sides differ: a source gender is refused, while a translation gender is accepted.
  EXPECT_EQ(entry->put_SourceGender(Bstr(u"x").Get()), E_FAIL);
  EXPECT_EQ(entry->put_TranslationGender(Bstr(u"x").Get()), S_OK);

  // A clone is a copy of its own.
  ComPtr<IDispatch> clone_object;
  ASSERT_EQ(entry->get_Clone(clone_object.GetAddressOf()), S_OK);
  const auto clone = As<IDictionaryLookupResultEntry_UDEntry>(clone_object.Get());
  ASSERT_TRUE(clone);
  // Writing to the clone must leave the original as it was, so its singular is still empty below.
  // The clone has also taken over the dictionary name.
  EXPECT_EQ(clone->put_SourceInflection(Bstr(u"Singular").Get(), Bstr(u"猫").Get()), S_OK);
  EXPECT_EQ(ReadEntry(clone_object.Get()).singular, u"猫");
  EXPECT_EQ(ReadEntry(entry.Get()).singular, u"");
  EXPECT_EQ(ReadEntry(clone_object.Get()).dictionary, u"file:///User.zdujct");
}

TEST(DictionaryEntryTest, SingleEntryHasNoEditableFace) {
  const auto entry = Single({u"猫", u"ねこ", u"Noun", u"貓", u"builtin://System"});
  // Asking for the editable face is how the two kinds of entry are told apart; ReadEntry sets
  // `editable` in the same way.
  EXPECT_FALSE(As<IDictionaryLookupResultEntry_UDEntry>(entry.Get()));
}

class DictionaryManagerTest : public ::testing::Test {
 protected:
  // The order of these members matters: they are initialized from top to bottom, the manager from
  // the style and the editing face from the manager.
  ComPtr<FakePreferences> style_ = MakeComObject<FakePreferences>();
  ComPtr<IDispatch> manager_ = DictionaryBrowsingFactory(JCtDictionaryRules())(style_.Get());
  ComPtr<IDictionaryBrowsing_UDEditing> editing_ =
      As<IDictionaryBrowsing_UDEditing>(manager_.Get());
};

TEST_F(DictionaryManagerTest, FacesAndSchema) {
  EXPECT_TRUE(As<IDictionaryBrowsing_Lookup>(manager_.Get()));
  EXPECT_TRUE(As<IDictionaryBrowsing_DictionaryInfo>(manager_.Get()));
  EXPECT_TRUE(As<IDictionaryBrowsing_EntryDetailsView>(manager_.Get()));
  EXPECT_TRUE(As<IDictionaryBrowsing_DictionaryWatcher>(manager_.Get()));
  const auto browsing = As<IDictionaryBrowsing>(manager_.Get());
  ComPtr<IDispatch> first, second, preferences;
  ASSERT_EQ(browsing->get_DictionaryBrowsingSchema(first.GetAddressOf()), S_OK);
  ASSERT_EQ(browsing->get_DictionaryBrowsingSchema(second.GetAddressOf()), S_OK);
  // Each call makes a new schema object. The first is still held while the second is made, so the
  // two cannot share an address by chance.
  EXPECT_NE(first.Get(), second.Get());
  ASSERT_EQ(browsing->get_TranslationPreferencesObject(preferences.GetAddressOf()), S_OK);
  // The client gets back the very style object it passed in, not a copy.
  EXPECT_EQ(preferences.Get(), static_cast<IDispatch*>(style_.Get()));

  const auto schema = As<IDictionaryBrowsingSchema>(first.Get());
  Bstr text;
  Variant list;
  EXPECT_EQ(Text(schema->get_TranslationLanguage(text.Receive()), text), u"ChineseT");
  EXPECT_EQ(List(schema->get_SourceInflectionNames(Bstr(u"Verb").Get(), list.Receive()), list),
            (std::vector<std::u16string>{u"Singular", u"Plural"}));
  EXPECT_EQ(List(schema->get_SourcePOSVector(list.Receive()), list).size(), 7u);

  const auto info = As<IDictionaryBrowsing_DictionaryInfo>(manager_.Get());
  // Starts at -1, which is neither of the expected answers, so a getter that wrote nothing would
  // be noticed.
  LONG modifiable = -1;
  EXPECT_EQ(info->get_Modifiable(Bstr(u"file:///User.zdujct").Get(), &modifiable), S_OK);
  EXPECT_EQ(modifiable, 1);
  EXPECT_EQ(info->get_Modifiable(Bstr(u"builtin://System.sdjct").Get(), &modifiable), S_OK);
  EXPECT_EQ(modifiable, 0);
  EXPECT_EQ(editing_->CreateNewUserDictionary(Bstr(u"x").Get()), E_FAIL);
}

struct ValidationCase {
  const char* what;
  EntryTexts texts;
  // The number expected in the report, not the HRESULT, which is E_FAIL for every failing row.
  long code;  // 0: passes
};

// The longest reading that passes; one more character gives 180. It must stay above the table,
// which copies it: objects in one source file are initialized in the order they are defined.
const std::u16string kSixty(60, u'あ');

// Each failing row spoils a single text, so its code can be traced to one rule. Names of parts of
// speech are separated by ";;": three pass, a fourth gives 154, and an empty name is accepted only
// at the end. Lengths are tried at the limit and one past it for the reading (60 and 61) and the
// translation (85 and 86). 932 and 950 are the Windows code pages for Japanese and Traditional
// Chinese, neither of which has the emoji.
const ValidationCase kValidationCases[] = {
    {"a plain word", {u"猫", u"ねこ", u"Noun", u"貓"}, 0},
    {"three names", {u"猫", u"ねこ", u"Noun;;Verb;;Adjective", u"貓"}, 0},
    {"four names", {u"猫", u"ねこ", u"Noun;;Verb;;Adjective;;Adverb", u"貓"}, 154},
    {"a trailing separator", {u"猫", u"ねこ", u"Noun;;", u"貓"}, 0},
    {"an empty first name", {u"猫", u"ねこ", u";;Noun", u"貓"}, 154},
    {"no name", {u"猫", u"ねこ", u"", u"貓"}, 154},
    {"lower case", {u"猫", u"ねこ", u"noun", u"貓"}, 154},
    {"a schema-only name", {u"猫", u"ねこ", u"Unknown", u"貓"}, 154},
    {"nominal adjective", {u"静か", u"しずか", u"Nominal Adjective", u"安靜"}, 0},
    {"an empty headword", {u"", u"ねこ", u"Noun", u"貓"}, 0},
    {"a headword of 61", {std::u16string(61, u'猫'), u"ねこ", u"Noun", u"貓"}, 182},
    {"a headword outside 932", {u"猫😀", u"ねこ", u"Noun", u"貓"}, 188},
    {"an empty reading", {u"猫", u"", u"Noun", u"貓"}, 174},
    {"a reading of 60", {u"猫", kSixty, u"Noun", u"貓"}, 0},
    {"a reading of 61", {u"猫", kSixty + u"あ", u"Noun", u"貓"}, 180},
    {"a reading starting with kanji", {u"猫", u"猫ねこ", u"Noun", u"貓"}, 186},
    {"a reading with kanji after kana", {u"猫", u"ねこ猫", u"Noun", u"貓"}, 186},
    {"a reading with a space", {u"猫", u"ね こ", u"Noun", u"貓"}, 186},
    {"a reading of digits and letters", {u"猫", u"1aZ", u"Noun", u"貓"}, 0},
    {"an empty translation", {u"猫", u"ねこ", u"Noun", u""}, 178},
    {"a translation of 85", {u"猫", u"ねこ", u"Noun", std::u16string(85, u'貓')}, 0},
    {"a translation of 86", {u"猫", u"ねこ", u"Noun", std::u16string(86, u'貓')}, 184},
    {"a translation outside 950", {u"猫", u"ねこ", u"Noun", u"猫😀"}, 190},
};

TEST_F(DictionaryManagerTest, ValidationCodesAndReports) {
  for (const ValidationCase& c : kValidationCases) {
    SCOPED_TRACE(c.what);
    const auto entry = DictionaryBrowsingUDEntry::Make(c.texts);
    // A new sink for each row, so that the report count below covers this row alone.
    const auto sink = MakeComObject<RecordingErrorSink>();
    const HRESULT hr = editing_->ValidateEntry(entry.Get(), sink.Get());
    const std::vector<engine::testing::Report> reports = sink->reports();
    if (c.code == 0) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(reports.empty());
      continue;
    }
    EXPECT_EQ(hr, E_FAIL);
    // Validation reports one error per call. The ASSERT guards the indexing that follows.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].severity, 3);
    EXPECT_EQ(reports[0].code, c.code);
    EXPECT_FALSE(reports[0].summary.empty());
    // The variant's type has to be checked before pdispVal is read, since that member of the union
    // is valid only for VT_DISPATCH.
    ASSERT_EQ(reports[0].arguments[0].vt(), VT_DISPATCH);
    const auto details = As<IUDValidationErrorDetails>(reports[0].arguments[0]->pdispVal);
    ASSERT_TRUE(details);
    LONG field = 0;
    ComPtr<IDispatch> which;
    EXPECT_EQ(details->get_FieldCode(&field), S_OK);
    // The field code is -1 in every failing row, so a client learns which text is wrong from the
    // report's code.
    EXPECT_EQ(field, -1);
    EXPECT_EQ(details->get_WhichEntry(which.GetAddressOf()), S_OK);
    // The details name the same object that was passed in, so a client can find the entry by
    // comparing pointers.
    EXPECT_EQ(which.Get(), entry.Get());
    // The thread's error information carries the same text.
    ComPtr<IErrorInfo> info;
    // GetErrorInfo also clears the thread's error information as it hands it over, so the next row
    // cannot pick up this text.
    ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
    Bstr description;
    info->GetDescription(description.Receive());
    EXPECT_EQ(BstrView(description.Get()), reports[0].summary);
  }
}

TEST_F(DictionaryManagerTest, ValidationWithoutReporterOrEditableEntry) {
  const auto bad = DictionaryBrowsingUDEntry::Make({u"猫", u"", u"Noun", u"貓"});
  // Without an error object the caller still gets the verdict, only without the reason.
  EXPECT_EQ(editing_->ValidateEntry(bad.Get(), nullptr), E_FAIL);
  const auto good = DictionaryBrowsingUDEntry::Make({u"猫", u"ねこ", u"Noun", u"貓"});
  EXPECT_EQ(editing_->ValidateEntry(good.Get(), nullptr), S_OK);

  const auto sink = MakeComObject<RecordingErrorSink>();
  auto single =
      MakeComObject<DictionaryBrowsingSingleEntry>(EntryTexts{u"猫", u"ねこ", u"Noun", u"貓"});
  // An entry without the editable face fails before any rule is applied, hence no report. The
  // result is E_FAIL here, where UpdateEntry answers E_NOINTERFACE.
  EXPECT_EQ(editing_->ValidateEntry(static_cast<IDispatch*>(single.Get()), sink.Get()), E_FAIL);
  EXPECT_TRUE(sink->reports().empty());

  // A client whose error object refuses the report still hears E_FAIL.
  const auto refusing = MakeComObject<RecordingErrorSink>(E_UNEXPECTED);
  // The sink's own E_UNEXPECTED does not replace the verdict on the entry.
  EXPECT_EQ(editing_->ValidateEntry(bad.Get(), refusing.Get()), E_FAIL);
}

TEST_F(DictionaryManagerTest, NewEntryIsEmptyAndEditable) {
  ComPtr<IDispatch> entry;
  ASSERT_EQ(editing_->NewEntry(entry.GetAddressOf()), S_OK);
  const testing::SeenEntry seen = ReadEntry(entry.Get());
  // ReadEntry also returns empty texts for an object without the read-only face, but then leaves
  // `editable` false; this check rules that out.
  EXPECT_TRUE(seen.editable);
  EXPECT_EQ(seen, (testing::SeenEntry{u"", u"", u"", u"", u"", true}));
}

}  // namespace
}  // namespace pellam::engine::dictionary
