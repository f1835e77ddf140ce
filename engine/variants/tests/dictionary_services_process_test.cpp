// The dictionary services of each build with dictionaries, from a client
// process: the schema names its pair, validation applies the pair's
// columns, an entry of a pair without a second source form holds none, and
// a user dictionary is imported, exported whole and imported again from
// that export (the Traditional Chinese to Japanese build keeps its words
// Simplified in the engine and shows them Traditional).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/recording_error_sink.h"
#include "engine/testing/engine_client.h"
#include "interfaces/dictionary_browsing.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;
using namespace engine_client;
using engine::testing::RecordingErrorSink;

// Asks an object for another of its interfaces and returns an owning pointer. The HRESULT of
// QueryInterface is dropped: a null object, or one that doesn't offer I, gives a null pointer,
// because COM requires the out pointer to be null on failure. Several callers assert on the result
// for that reason.
template <typename I>
ComPtr<I> As(IUnknown* object) {
  ComPtr<I> face;
  if (object) object->QueryInterface(I::kIid, reinterpret_cast<void**>(face.GetAddressOf()));
  return face;
}

// An entry's texts; an empty plural is left out of the entry.
struct Word {
  std::u16string_view singular;
  // The second source form. In the Japanese-source row it holds the kana reading, such as ねこまた for
  // 猫又. NewEntry puts it even when it is empty, while Document then writes no Plural element.
  std::u16string_view plural;
  std::u16string_view pos;
  std::u16string_view base_form;
};

// A word that fails validation and the code it fails with.
struct Refused {
  Word word;
  // Zero marks a word that must pass instead: validation returns S_OK and reports nothing, as for
  // 猫又 with Nominal Adjective in the P21JCs row.
  long code;
};

// One row of the table the whole suite runs over. Its members are views, so the texts they point
// to must live as long as the table. String literals do, and kLongChinese has static storage.
struct Build {
  std::string_view program;
  std::u16string_view user_dictionary;
  std::u16string_view source_language;
  std::u16string_view target_language;
  // Whether an entry of this pair keeps the Plural text it is given. Where this is false the text
  // is expected to read back empty, not to raise an error.
  bool plural;
  Word word;
  // The translation of the word's sentence once the word is in the user
  // dictionary; empty where the build keeps no user words.
  std::u16string_view sentence;
  // Text looked for anywhere in the translation of the sentence: it must be absent before the
  // import and present after it. A substring is enough because the engine translates the rest of
  // the sentence too, as with です in the P21JCs row.
  std::u16string_view translated;
  std::vector<Refused> refused;
  // Words the engine would refuse to save, and the code of the field to
  // blame (153 where the build keeps no user words).
  std::vector<Refused> unsavable;
};

// GoogleTest finds this by argument-dependent lookup and prints the program name for the
// parameter, where it would otherwise dump the bytes of the struct.
void PrintTo(const Build& build, std::ostream* out) {
  *out << build.program;
}

// The exchange document of `words` for the build's languages.
std::u16string Document(const Build& build, const std::vector<Word>& words) {
  // The tests compare this text with a whole export character for character, so tabs, CRLF line
  // ends and element order all count. An empty list gives just the header and footer, which is
  // what an empty dictionary must export.
  std::u16string text =
      u"<?xml version=\"1.0\"?>\r\n<DictEntryExportData version=\"3.5\">\r\n<Entries>\r\n";
  for (const Word& word : words) {
    text += u"\t<Entry>\r\n\t\t<SourceLanguage Name=\"" + std::u16string(build.source_language) +
            u"\">\r\n\t\t\t<POS>" + std::u16string(word.pos) + u"</POS>\r\n\t\t\t<Inflections>\r\n";
    // Omitting the element, not writing an empty one, is what makes the text equal the export of a
    // word without a second form. Where there is one, Plural comes before Singular.
    if (!word.plural.empty()) {
      text += u"\t\t\t\t<Plural>" + std::u16string(word.plural) + u"</Plural>\r\n";
    }
    // Texts go in without XML escaping, so words passed here must not contain markup characters.
    // The part of speech is written on both the source and the target side. The element is spelled
    // Base-Form with a hyphen, while the entry interface in NewEntry takes "Base Form" with a
    // space.
    text += u"\t\t\t\t<Singular>" + std::u16string(word.singular) +
            u"</Singular>\r\n\t\t\t</Inflections>\r\n\t\t</SourceLanguage>\r\n"
            u"\t\t<TargetLanguage Name=\"" +
            std::u16string(build.target_language) + u"\">\r\n\t\t\t<POS>" +
            std::u16string(word.pos) + u"</POS>\r\n\t\t\t<Inflections>\r\n\t\t\t\t<Base-Form>" +
            std::u16string(word.base_form) +
            u"</Base-Form>\r\n\t\t\t</Inflections>\r\n\t\t</TargetLanguage>\r\n\t</Entry>\r\n";
  }
  return text + u"</Entries>\r\n</DictEntryExportData>\r\n";
}

// Has to stay above kBuilds: both are initialised at run time in the order they are defined, and
// the table takes a view of this string's buffer. At 86 characters it is refused as a translation
// with code 183 in the P21JCs row.
const std::u16string kLongChinese(86, u'书');

// The same mistake can have a different code in each build: a semicolon inside the headword gives
// 190 in the P21CtJ row, 189 in P21CsJ and 188 in P21JCs. In a base form semicolons are accepted
// as such, but one made of separators alone counts as missing: ";" gives 176 in the P21CtJ row,
// like an empty text. Nine parts give 181 in P21CsJ, and six give 183 in P21JCs.
const Build kBuilds[] = {
    {"P21CtJTranslationEngine",
     u"file:///User.zductj",
     u"ChineseT",
     u"Japanese",
     false,
     {u"貓熊", u"", u"Noun", u"パンダ"},
     u"貓熊",
     u"パンダ",
     {{{u"貓熊", u"", u"Nominal Adjective", u"パンダ"}, 154},
      {{u"", u"", u"Noun", u"パンダ"}, 178},
      {{u"貓熊", u"", u"Noun", u""}, 176}},
     {{{u"貓\t熊", u"", u"Noun", u"パンダ"}, 190},
      {{u"貓;熊", u"", u"Noun", u"パンダ"}, 190},
      {{u"貓熊", u"", u"Noun", u";"}, 176},
      {{u"貓熊", u"", u"Noun", u"パン\nダ"}, 187}}},
    {"P21CsJTranslationEngine",
     u"file:///User.zducsj",
     u"ChineseS",
     u"Japanese",
     false,
     {u"熊猫", u"", u"Noun", u"パンダ"},
     u"熊猫",
     u"パンダ",
     {{{u"한국", u"", u"Noun", u"韓国"}, 189}, {{u"熊猫", u"", u"Verb;;Noun", u""}, 176}},
     {{{u"熊;猫", u"", u"Noun", u"パンダ"}, 189},
      {{u"熊猫", u"", u"Noun", u";;"}, 176},
      {{u"熊猫", u"", u"Noun", u"ア;イ;ウ;エ;オ;カ;キ;ク;ケ"}, 181}}},
    {"P21JCsTranslationEngine",
     u"file:///User.zdujcs",
     u"Japanese",
     u"ChineseS",
     true,
     {u"猫又", u"ねこまた", u"Noun", u"妖猫"},
     u"猫又です。",
     u"妖猫",
     {{{u"猫又", u"ねこまた", u"Noun", kLongChinese}, 183},
      {{u"猫又", u"ねこまた", u"Nominal Adjective", u"妖猫"}, 0}},
     {{{u"猫;又", u"ねこまた", u"Noun", u"妖猫"}, 188},
      {{u"\t", u"ねこまた", u"Noun", u"妖猫"}, 188},
      {{u"猫又", u"ねこまた", u"Noun", u";"}, 177},
      {{u"猫又", u"ねこまた", u"Noun", u"一;;二;;三;;四;;五;;六"}, 183}}},
    {"P21CsETranslationEngine",
     u"file:///User.zducse",
     u"ChineseS",
     u"English",
     false,
     {u"熊猫", u"", u"Noun", u"panda"},
     u"",
     u"",
     {{{u"熊猫", u"", u"Noun", u"中"}, 191}, {{u"熊猫", u"", u"Noun", u""}, 179}},
     {{{u"熊\t猫", u"", u"Noun", u"panda"}, 189}, {{u"熊猫", u"", u"Noun", u"panda"}, 153}}},
};

// Each test talks to a server process of its own through three proxies: the engine, the default
// style taken from it, and the dictionary browsing object made for that style. SetUp must obtain
// them in this order, since each one is needed to get the next.
class DictionaryServicesProcessTest : public ::testing::TestWithParam<Build> {
 protected:
  const Build& build() const { return GetParam(); }
  std::string server() const { return ServerOf(build().program); }

  void SetUp() override {
    RegisterEngineInterfaces();
    // The registering run is a process of the same server program. It has to be over before the
    // activation below, so that the activation starts a server of its own.
    ASSERT_EQ(RunServer(server(), "-RegServer"), 0);
    ASSERT_TRUE(ServerEnds(30s, server()));
    // Being a function-local static, the call is made once, in the first SetUp. Later tests reuse
    // its result and don't raise COM's initialisation count again.
    static const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(joined));
    // CLSCTX_LOCAL_SERVER rules out an in-process object, so every call crosses a process boundary
    // and needs the interfaces registered at the top of SetUp. The program name must be in the
    // pair table, because the lookup result is dereferenced unchecked.
    ASSERT_EQ(CoCreateInstance(FindEnginePair(build().program)->engine_clsid, nullptr,
                               CLSCTX_LOCAL_SERVER, ITranslationEngine3::kIid,
                               reinterpret_cast<void**>(engine_.GetAddressOf())),
              S_OK);
    ASSERT_EQ(engine_->GetDefaultPreferences(style_.GetAddressOf()), S_OK);
    // The style's user dictionary first, so that a whole export walks it.
    const auto preferences = As<ITranslationPreferences2>(style_.Get());
    ASSERT_TRUE(preferences);
    ASSERT_EQ(preferences->put_Preference(Bstr(u"Dictionary_0").Get(),
                                          Bstr(build().user_dictionary).Get()),
              S_OK);
    const auto finder = As<IDictionaryBrowsingFinder>(engine_.Get());
    ASSERT_TRUE(finder);
    ASSERT_EQ(finder->GetDictionaryBrowsingInterface(style_.Get(), browsing_.GetAddressOf()), S_OK);
    ASSERT_TRUE(browsing_);
  }

  void TearDown() override {
    // The proxies must go before the wait: a reference still held here would keep the server
    // running and let the 30 seconds run out. GoogleTest calls TearDown even when SetUp failed
    // part way, and resetting an empty pointer does no harm.
    browsing_.reset();
    style_.reset();
    engine_.reset();
    EXPECT_TRUE(ServerEnds(30s, server()));
  }

  ComPtr<IDispatch> NewEntry(const Word& word) {
    ComPtr<IDispatch> entry;
    EXPECT_EQ(As<IDictionaryBrowsing_UDEditing>(browsing_.Get())->NewEntry(entry.GetAddressOf()),
              S_OK);
    const auto fields = As<IDictionaryLookupResultEntry_UDEntry>(entry.Get());
    EXPECT_TRUE(fields);
    if (!fields) return entry;
    // The results of these puts are not checked. What the entry kept shows later through its
    // getters, validation or a save, and a pair without a second form is given the plural all the
    // same to show that it drops it.
    fields->put_SourcePartOfSpeech(Bstr(word.pos).Get());
    fields->put_SourceInflection(Bstr(u"Singular").Get(), Bstr(word.singular).Get());
    fields->put_SourceInflection(Bstr(u"Plural").Get(), Bstr(word.plural).Get());
    fields->put_TranslationInflection(Bstr(u"Base Form").Get(), Bstr(word.base_form).Get());
    return entry;
  }

  // The empty variant picks nothing in particular, so the export covers the dictionaries of the
  // style. It therefore depends on SetUp having put the user dictionary into Dictionary_0 before
  // it asked for the browsing object.
  std::u16string ExportAll() {
    Bstr exported;
    EXPECT_EQ(As<IDictionaryBrowsing_ExportImport>(browsing_.Get())
                  ->Export(*Variant(), nullptr, exported.Receive()),
              S_OK);
    return std::u16string(exported.view());
  }

  // Hands back the HRESULT unchecked because a refused import is the expected outcome for a build
  // without user words.
  HRESULT Import(std::u16string_view text) {
    return As<IDictionaryBrowsing_ExportImport>(browsing_.Get())
        ->Import(Bstr(build().user_dictionary).Get(), Bstr(text).Get(), nullptr, nullptr);
  }

  // The description of the error information the last failing call left.
  static Bstr ErrorDescription() {
    ComPtr<IErrorInfo> info;
    Bstr description;
    // GetErrorInfo hands over the calling thread's error object and clears it. Call this once,
    // straight after the failing call and on the same thread: a second call would get S_FALSE and
    // fail the expectation.
    EXPECT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
    if (info) info->GetDescription(description.Receive());
    return description;
  }

  std::u16string Translate(std::u16string_view text) {
    Bstr translated;
    EXPECT_EQ(engine_->Translate(Bstr(text).Get(), translated.Receive()), S_OK);
    return std::u16string(translated.view());
  }

  ComPtr<ITranslationEngine3> engine_;
  ComPtr<IDispatch> style_;
  ComPtr<IDispatch> browsing_;
};

TEST_P(DictionaryServicesProcessTest, SchemaNamesThePairAndItsSourceForms) {
  ComPtr<IDispatch> schema_object;
  ASSERT_EQ(As<IDictionaryBrowsing>(browsing_.Get())
                ->get_DictionaryBrowsingSchema(schema_object.GetAddressOf()),
            S_OK);
  const auto schema = As<IDictionaryBrowsingSchema>(schema_object.Get());
  ASSERT_TRUE(schema);
  Bstr source;
  Bstr target;
  schema->get_SourceLanguage(source.Receive());
  schema->get_TranslationLanguage(target.Receive());
  EXPECT_EQ(source.view(), build().source_language);
  EXPECT_EQ(target.view(), build().target_language);

  const ComPtr<IDispatch> entry = NewEntry({u"甲", u"こう", u"Noun", u"乙"});
  const auto fields = As<IDictionaryLookupResultEntry_UDEntry>(entry.Get());
  Bstr plural;
  Bstr any;
  fields->get_SourceInflection(Bstr(u"Plural").Get(), plural.Receive());
  fields->get_SourceInflection(Bstr(u"Match Any Inflection").Get(), any.Receive());
  EXPECT_EQ(plural.view(), build().plural ? u"こう" : u"");
  // This name stands for no stored form of its own; it answers with the singular, 甲, even in a
  // build that also holds こう.
  EXPECT_EQ(any.view(), u"甲");
  Variant plurals;
  ASSERT_EQ(As<IDictionaryLookupResultEntry>(entry.Get())
                ->get_SourceInflection(Bstr(u"Plural").Get(), plurals.get()),
            S_OK);
  // The second interface returns the forms as a list. Even with no forms it must be an array,
  // empty rather than a missing value.
  ASSERT_TRUE(plurals->vt & VT_ARRAY);
  LONG upper = -1;
  SafeArrayGetUBound(plurals->parray, 1, &upper);
  // The array counts from zero, so the upper bound plus one is its length: one form gives 0 + 1 =
  // 1, an empty array gives -1 + 1 = 0.
  EXPECT_EQ(upper + 1, build().plural ? 1 : 0);
}

TEST_P(DictionaryServicesProcessTest, ValidationAppliesThePairsColumns) {
  const auto editing = As<IDictionaryBrowsing_UDEditing>(browsing_.Get());
  // A build that keeps no user words cannot save even a good one.
  EXPECT_EQ(editing->ValidateEntry(NewEntry(build().word).Get(), nullptr),
            build().sentence.empty() ? E_FAIL : S_OK);
  for (const Refused& refused : build().refused) {
    SCOPED_TRACE(refused.code);
    // A new sink for each word keeps the report count to that word alone.
    const auto sink = MakeComObject<RecordingErrorSink>();
    EXPECT_EQ(editing->ValidateEntry(NewEntry(refused.word).Get(), sink.Get()),
              refused.code == 0 ? S_OK : E_FAIL);
    const auto reports = sink->reports();
    // An assertion, not an expectation, since the next line reads reports[0]. A valid word must
    // leave the sink empty, and a refused one must be reported exactly once even though validation
    // has several fields to look at.
    ASSERT_EQ(reports.size(), refused.code == 0 ? 0u : 1u);
    if (refused.code != 0) EXPECT_EQ(reports[0].code, refused.code);
  }
}

// What the engine would not save, validation refuses first; a save of it
// fails with the field's text as error information and the field's code
// in the error object, and changes nothing.
TEST_P(DictionaryServicesProcessTest, EveryRefusalNamesItsField) {
  const auto editing = As<IDictionaryBrowsing_UDEditing>(browsing_.Get());
  const std::u16string empty = Document(build(), {});
  for (const Refused& refused : build().unsavable) {
    SCOPED_TRACE(refused.code);
    const ComPtr<IDispatch> entry = NewEntry(refused.word);
    const auto validation = MakeComObject<RecordingErrorSink>();
    EXPECT_EQ(editing->ValidateEntry(entry.Get(), validation.Get()), E_FAIL);
    // Read before UpdateEntry runs, because the next failing call replaces the thread's error
    // information.
    const Bstr validated = ErrorDescription();
    const auto saving = MakeComObject<RecordingErrorSink>();
    EXPECT_EQ(editing->UpdateEntry(Bstr(build().user_dictionary).Get(), nullptr, entry.Get(),
                                   saving.Get()),
              E_FAIL);
    const Bstr saved = ErrorDescription();
    // Without this check two empty descriptions would compare equal below and pass.
    EXPECT_FALSE(saved.view().empty());
    EXPECT_EQ(saved.view(), validated.view());
    for (const auto& sink : {validation, saving}) {
      const auto reports = sink->reports();
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].code, refused.code);
      EXPECT_EQ(reports[0].summary, saved.view());
    }
  }
  // Checked once after the loop: a single refused word that had been stored anyway, even in part,
  // would show up in the export.
  EXPECT_EQ(ExportAll(), empty);
}

TEST_P(DictionaryServicesProcessTest, UserDictionaryIsExportedAndImportedAgain) {
  const std::u16string empty = Document(build(), {});
  const std::u16string one = Document(build(), {build().word});
  // The steps below assume a dictionary without words; a leftover entry would upset every
  // comparison that follows.
  EXPECT_EQ(ExportAll(), empty);
  if (build().sentence.empty()) {
    // A build that keeps no user words refuses them and exports none.
    EXPECT_EQ(Import(one), E_FAIL);
    // The refused import must not leave part of its entry behind. The empty document is then
    // accepted, since it asks for nothing to be stored.
    EXPECT_EQ(ExportAll(), empty);
    EXPECT_EQ(Import(empty), S_OK);
    return;
  }
  // Shows that the engine doesn't produce the wanted text by itself, so finding it after the
  // import can only come from the user word.
  const std::u16string before = Translate(build().sentence);
  EXPECT_EQ(before.find(build().translated), std::u16string::npos) << ToUtf8(before);
  ASSERT_EQ(Import(one), S_OK);
  const std::u16string exported = ExportAll();
  EXPECT_EQ(exported, one);
  EXPECT_NE(Translate(build().sentence).find(build().translated), std::u16string::npos);

  // The element stands in front of the complete document and turns the import into a removal of
  // the entries listed there. Feeding back the exported text, not the one built here, shows that
  // an export is accepted in both directions.
  ASSERT_EQ(Import(u"<RemoveEntries/>" + exported), S_OK);
  EXPECT_EQ(ExportAll(), empty);
  ASSERT_EQ(Import(exported), S_OK);
  EXPECT_EQ(ExportAll(), one);
}

INSTANTIATE_TEST_SUITE_P(Builds, DictionaryServicesProcessTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info) {
                           // GoogleTest allows only letters, digits and underscores in this name
                           // and needs it unique in the suite, which the program names satisfy.
                           return std::string(info.param.program);
                         });

}  // namespace
}  // namespace pellam
