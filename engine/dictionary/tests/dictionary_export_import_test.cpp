// Export and import of dictionary entries as XML: the exact documents
// written, the identity of export → import → export, and imports that add,
// remove and clear user words, report what they could not do and change
// nothing for a document they cannot read.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/testing/recording_error_sink.h"
#include "engine/dictionary/dictionary_browsing_manager.h"
#include "engine/dictionary/dictionary_browsing_schema.h"
#include "engine/dictionary/dictionary_browsing_ud_entry.h"
#include "engine/dictionary/dictionary_entries_exporter.h"
#include "engine/dictionary/dictionary_entries_importer.h"
#include "engine/dictionary/tests/dictionary_client_objects.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/testing/recording_client_objects.h"
#include "platform/com/error_info.h"
#include "platform/com/safearray.h"
#include "platform/text/utf.h"
#include "platform/xml/xml_document.h"

namespace pellam::engine::dictionary {
namespace {

using engine::testing::RecordingErrorSink;
using engine::testing::RecordingProgress;
using testing::As;
using testing::ChangeEvent;
using testing::RecordingWatcher;
using testing::SeenEntry;
using testing::Style;

// Takes its texts in the order headword, reading, part of speech, translation. UDWordEntry, which
// goes straight to the engine, lists headword, reading, a number, translation and part of speech,
// so initialisers cannot be copied from one to the other.
ComPtr<IDispatch> Word(EntryTexts texts) {
  return DictionaryBrowsingUDEntry::Make(std::move(texts));
}

// A VARIANT holding a one-dimensional array of the objects.
Variant ObjectArray(const std::vector<ComPtr<IDispatch>>& objects) {
  // The lower bound is 0, so the vector index below is also the array index. No objects gives a
  // real array of length zero, which is a different input from an empty VARIANT.
  SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(objects.size()));
  Variant list;
  list->vt = VT_ARRAY | VT_DISPATCH;
  list->parray = array;
  for (LONG i = 0; i < static_cast<LONG>(objects.size()); ++i) {
    // SafeArrayPutElement takes its own reference on a VT_DISPATCH element, so the array stays
    // valid after the caller's temporary vector is gone. A null pointer is stored as a null
    // element, which the export test uses.
    EXPECT_EQ(SafeArrayPutElement(array, &i, objects[i].Get()), S_OK);
  }
  return list;
}

// The bytes of every file in the user-data folders of the dictionary
// `base`, by path.
std::map<std::filesystem::path, std::string> FilesOf(std::u16string_view base) {
  // Tests take this map before and after a call and compare the two, so a file that is added,
  // removed or altered by a single byte shows up as a difference.
  std::map<std::filesystem::path, std::string> files;
  const std::string name = ToUtf8(base);
  // Either variable may be unset. When one root lies inside the other the same file can be met
  // twice, and keying by path then stores it once if both walks spell the path alike.
  for (const char* root : {std::getenv("HOME"), std::getenv("XDG_DATA_HOME")}) {
    if (!root) continue;
    std::error_code error;
    // The error_code overloads keep a missing or unreadable root from throwing: the walk of that
    // root simply ends, and what was gathered so far is kept.
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
      // Just the files directly inside a folder named exactly like the dictionary count, so
      // dictionaries left by other tests do not disturb a comparison.
      if (!it->is_regular_file() || it->path().parent_path().filename() != name) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      files[it->path()] = bytes.str();
    }
  }
  return files;
}

// The helpers reach a dictionary by two routes. Export and Import go through the browsing object
// under test, while AddWords and WordsOf go to the engine under its lock, so a test can prepare
// and check words without relying on the code it tests.
class DictionaryExportImportTest : public ::testing::Test {
 protected:
  // Engines are process-wide, so those left by an earlier test are destroyed before the program
  // folder is set and a test starts without their loaded dictionaries.
  void SetUp() override {
    DestroyGlobalEngines();
    SetEngineProgramFolder(PELLAM_BIN_DIR);
  }
  void TearDown() override { DestroyGlobalEngines(); }

  static ComPtr<IDispatch> Browse(IDispatch* style) {
    return DictionaryBrowsingFactory(JCtDictionaryRules())(style);
  }

  // The lock lives until the function returns, so it is released before a test goes on to browse
  // or import. ASSERT_TRUE ends this helper at the first refused word but not the calling test.
  static void AddWords(std::u16string_view user, const std::vector<UDWordEntry>& words) {
    CxXEngineLock guard(Style({std::u16string(user)}).Get());
    for (const UDWordEntry& word : words) ASSERT_TRUE(guard.AddWord(word));
  }

  // Opens a style holding just this dictionary, so the words returned cannot come from another
  // one. The order is the engine's and need not be that of an import document.
  static std::vector<UDWordEntry> WordsOf(std::u16string_view user) {
    CxXEngineLock guard(Style({std::u16string(user)}).Get());
    return guard.GetEntryDetails();
  }

  // The text is replaced whatever the result, so after a refused export it shows what that call
  // handed out and not what an earlier call left there.
  static HRESULT Export(IDispatch* browsing, const VARIANT& entries, std::u16string& text,
                        IDispatch* progress = nullptr) {
    Bstr out;
    const HRESULT hr =
        As<IDictionaryBrowsing_ExportImport>(browsing)->Export(entries, progress, out.Receive());
    text = BstrView(out.Get());
    return hr;
  }

  // The temporary strings live until the end of the full expression, which covers the whole call.
  // Progress and errors may be left null, and several tests import without them.
  static HRESULT Import(IDispatch* browsing, std::u16string_view user, std::u16string_view text,
                        IDispatch* progress = nullptr, IDispatch* errors = nullptr) {
    return As<IDictionaryBrowsing_ExportImport>(browsing)->Import(
        Bstr(user).Get(), Bstr(text).Get(), progress, errors);
  }
};

constexpr std::u16string_view kEmptyDocument =
    u"<?xml version=\"1.0\"?>\r\n"
    u"<DictEntryExportData version=\"3.5\">\r\n"
    u"<Entries>\r\n"
    u"</Entries>\r\n"
    u"</DictEntryExportData>\r\n";

// Builds one entry as the exporter lays it out, tabs and CRLF included. Nothing is escaped here:
// callers pass text already in XML form, such as A&amp;B, which also lets a test slip in a
// character reference. The part of speech goes on both sides, and an empty base form leaves its
// element out.
std::u16string EntryText(std::u16string_view pos, std::u16string_view items,
                         std::u16string_view base_form) {
  return u"\t<Entry>\r\n"
         u"\t\t<SourceLanguage Name=\"Japanese\">\r\n"
         u"\t\t\t<POS>" +
         std::u16string(pos) +
         u"</POS>\r\n"
         u"\t\t\t<Inflections>\r\n" +
         std::u16string(items) +
         u"\t\t\t</Inflections>\r\n"
         u"\t\t</SourceLanguage>\r\n"
         u"\t\t<TargetLanguage Name=\"ChineseT\">\r\n"
         u"\t\t\t<POS>" +
         std::u16string(pos) +
         u"</POS>\r\n"
         u"\t\t\t<Inflections>\r\n" +
         (base_form.empty()
              ? u""
              : u"\t\t\t\t<Base-Form>" + std::u16string(base_form) + u"</Base-Form>\r\n") +
         u"\t\t\t</Inflections>\r\n"
         u"\t\t</TargetLanguage>\r\n"
         u"\t</Entry>\r\n";
}

// With no entries this gives the same text as kEmptyDocument. Entries are joined with nothing
// between them, since an entry ends with its own CRLF.
std::u16string Document(const std::u16string& entries) {
  return u"<?xml version=\"1.0\"?>\r\n<DictEntryExportData version=\"3.5\">\r\n<Entries>\r\n" +
         entries + u"</Entries>\r\n</DictEntryExportData>\r\n";
}

TEST_F(DictionaryExportImportTest, ExportWritesTheExactDocuments) {
  const auto browsing = Browse(Style({u"builtin://System.sdjct"}).Get());
  std::u16string text;
  // No user dictionary in the style: an empty document.
  ASSERT_EQ(Export(browsing.Get(), Variant().operator*(), text), S_OK);
  EXPECT_EQ(text, kEmptyDocument);

  // Look-up entries, in the order given, whatever the dictionaries hold;
  // a null element writes nothing but counts for progress.
  const auto progress = MakeComObject<RecordingProgress>();
  // The null stands in the middle so that the test can tell skipping an element from stopping at
  // it: the third entry must still be written.
  const Variant entries = ObjectArray({Word({u"A&B", u"", u"Noun", u"甲<乙>"}), nullptr,
                                       Word({u"猫", u"ねこ", u"Noun;;Verb", u"貓"})});
  ASSERT_EQ(Export(browsing.Get(), *entries, text, progress.Get()), S_OK);
  // The first entry has no reading, so its source side holds no Plural element at all rather than
  // an empty one. In the second the reading comes before the headword, which is the order the
  // exporter writes.
  EXPECT_EQ(
      text,
      Document(EntryText(u"Noun", u"\t\t\t\t<Singular>A&amp;B</Singular>\r\n", u"甲&lt;乙&gt;") +
               EntryText(u"Noun;;Verb",
                         u"\t\t\t\t<Plural>ねこ</Plural>\r\n\t\t\t\t<Singular>猫</Singular>\r\n",
                         u"貓")));
  // Export counts elements: two entries are written but three steps are noted, the second for the
  // null. Import reports positions in the text instead.
  EXPECT_EQ(progress->notes(), (std::vector<INT>{1, 2, 3}));
  EXPECT_EQ(progress->done(), 1);
}

TEST_F(DictionaryExportImportTest, WholeUserDictionaryExportLeavesItsBytesAlone) {
  const std::u16string user = u"file:///Whole.zdujct";
  // In the exported document the reading appears as Plural, the headword as Singular and the
  // translation as Base-Form.
  AddWords(user, {{u"犬", u"いぬ", 0, u"狗", u"Noun"}, {u"走る", u"はしる", 0, u"跑", u"Verb"}});
  const auto before = FilesOf(u"Whole");
  // Without this check a wrong folder name would make both snapshots empty, and the comparison
  // below would pass without looking at a file.
  ASSERT_FALSE(before.empty());
  const auto browsing = Browse(Style({u"builtin://System.sdjct", user}).Get());
  // An empty VARIANT and an array of length zero both ask for the whole user dictionary. The style
  // also names the system dictionary, whose words must not appear in the document.
  for (const Variant& entries : {Variant(), ObjectArray({})}) {
    std::u16string text;
    ASSERT_EQ(Export(browsing.Get(), *entries, text), S_OK);
    EXPECT_EQ(text, Document(EntryText(u"Noun",
                                       u"\t\t\t\t<Plural>いぬ</Plural>\r\n"
                                       u"\t\t\t\t<Singular>犬</Singular>\r\n",
                                       u"狗") +
                             EntryText(u"Verb",
                                       u"\t\t\t\t<Plural>はしる</Plural>\r\n"
                                       u"\t\t\t\t<Singular>走る</Singular>\r\n",
                                       u"跑")));
    EXPECT_EQ(FilesOf(u"Whole"), before);
  }
  EXPECT_EQ(WordsOf(user).size(), 2u);
}

TEST_F(DictionaryExportImportTest, MalformedEntryListsAndUnwritableTextsAreRefused) {
  const std::u16string user = u"file:///Refused.zdujct";
  AddWords(user, {{u"犬", u"いぬ", 0, u"狗", u"Noun"}});
  const auto browsing = Browse(Style({user}).Get());
  std::u16string text;
  // A plain number is neither empty nor an array. The user dictionary holds a word here, so
  // treating the bad argument as a request for everything would return a document instead of an
  // error.
  EXPECT_EQ(Export(browsing.Get(), *Variant(LONG{7}), text), E_INVALIDARG);
  Variant not_an_array;
  // The type says array but the pointer is null, so the type alone cannot be taken as proof that
  // there is an array to read.
  not_an_array->vt = VT_ARRAY | VT_DISPATCH;
  not_an_array->parray = nullptr;
  EXPECT_EQ(Export(browsing.Get(), *not_an_array, text), E_INVALIDARG);
  Variant texts;
  texts->vt = VT_ARRAY | VT_BSTR;
  // A well-formed array of the right shape whose elements are strings, not objects. Reading them
  // as object pointers would be wrong, so the element type has to be checked first.
  texts->parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
  EXPECT_EQ(Export(browsing.Get(), *texts, text), E_INVALIDARG);
  EXPECT_TRUE(text.empty());
}

// Texts that a careless writer or reader would alter: markup characters, a literal &amp; that must
// not be decoded twice, carriage returns that an XML parser turns into line feeds unless they are
// written as references, values of white space alone, long values, and characters that take a
// surrogate pair. Validation would refuse some of them, but the test using this table calls the
// exporter and reader directly.
const EntryTexts kRoundTrip[] = {
    {u"猫", u"ねこ", u"Noun", u"貓"},
    {u"学校", u"がっこう", u"Noun;;Verb;;Adjective", u"学校"},
    {u"打印机", u"", u"Noun", u"印表機"},
    {u"<&>'\"", u"&amp;", u"Noun", u"\"'"},
    {u"tab\there", u"cr\rlf\ncrlf\r\n", u"Verb", u"\r\n"},
    {u" ", u"\t", u"Noun", u"  both  "},
    {std::u16string(2000, u'長'), std::u16string(500, u'か'), u"Noun", std::u16string(3000, u'x')},
    {u"\U00020000\U0001F600", u"ｶﾀｶﾅ", u"Adverb", u"€™"},
};

// The style has no dictionary, and none is needed: Read builds entry objects from the document
// without storing words.
TEST_F(DictionaryExportImportTest, ExportImportExportIsTheIdentity) {
  const auto browsing = Browse(Style({}).Get());
  const auto editing = As<IDictionaryBrowsing_UDEditing>(browsing.Get());
  const auto schema = MakeComObject<DictionaryBrowsingSchema>(JCtDictionaryRules());
  std::vector<ComPtr<IDispatch>> entries;
  for (const EntryTexts& texts : kRoundTrip) entries.push_back(Word(texts));
  const std::u16string first =
      DictionaryEntriesExporter(schema.Get(), nullptr).ExportDocument(entries);
  const std::vector<ComPtr<IDispatch>> read =
      DictionaryEntriesImporter(editing.Get(), schema.Get(), nullptr).Read(first);
  ASSERT_EQ(read.size(), std::size(kRoundTrip));
  // Comparing the fields matters as well as comparing the two documents: a value lost in the first
  // export would be missing from both documents, and they would still agree.
  for (std::size_t i = 0; i < read.size(); ++i) {
    const EntryTexts& texts = kRoundTrip[i];
    EXPECT_EQ(
        testing::ReadEntry(read[i].Get()),
        (SeenEntry{texts.singular, texts.plural, texts.part_of_speech, texts.base_form, u"", true}))
        << i;
  }
  // The entries read back must give the same document character for character, which also covers
  // their order and the escaping.
  EXPECT_EQ(DictionaryEntriesExporter(schema.Get(), nullptr).ExportDocument(read), first);
}

// An empty argument leaves its element out, so passing an empty reading makes an entry that can be
// read but that validation refuses. Arguments are inserted unescaped, as in EntryText.
std::u16string Entry(std::u16string_view singular, std::u16string_view plural,
                     std::u16string_view base_form, std::u16string_view pos = u"Noun") {
  std::u16string items;
  if (!plural.empty()) items += u"\t\t\t\t<Plural>" + std::u16string(plural) + u"</Plural>\r\n";
  if (!singular.empty()) {
    items += u"\t\t\t\t<Singular>" + std::u16string(singular) + u"</Singular>\r\n";
  }
  return EntryText(pos, items, base_form);
}

// Sorting by UTF-16 unit makes expected lists independent of the order in which the engine returns
// words: 犬 (U+72AC) comes before 鳥 (U+9CE5) however they were added.
std::vector<std::u16string> Headwords(const std::vector<UDWordEntry>& words) {
  std::vector<std::u16string> headwords;
  for (const UDWordEntry& word : words) headwords.push_back(word.headword);
  std::sort(headwords.begin(), headwords.end());
  return headwords;
}

TEST_F(DictionaryExportImportTest, EntriesXmlCannotCarryAreLeftOutAndNamed) {
  const auto browsing = Browse(Style({}).Get());
  std::u16string text;
  // The second entry has a control character in its headword and the fourth in its translation, so
  // both fields must be looked at. XML 1.0 has no way to write either character, not even as a
  // reference.
  const Variant entries =
      ObjectArray({Word({u"犬", u"いぬ", u"Noun", u"狗"}), Word({u"a\x01", u"", u"Noun", u"b"}),
                   Word({u"鳥", u"とり", u"Noun", u"鳥"}), Word({u"c", u"", u"Noun", u"\x1F"})});
  // Error information belongs to the thread and outlives the call that set it. Clearing it first
  // makes sure the description read below comes from this export.
  SetErrorInfo(0, nullptr);
  // S_FALSE still counts as success: the document is returned with the two good entries, and the
  // error information names the others by their places counted from 1.
  ASSERT_EQ(Export(browsing.Get(), *entries, text), S_FALSE);
  EXPECT_EQ(text, Document(Entry(u"犬", u"いぬ", u"狗") + Entry(u"鳥", u"とり", u"鳥")));
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
  Bstr description;
  info->GetDescription(description.Receive());
  EXPECT_EQ(std::u16string(BstrView(description.Get())),
            u"Entries 2, 4 of 4 were left out: they hold a character that XML cannot carry.");
}

// Every text validation accepts must come back from export and import as
// it went in: each BMP unit is tried in each field of a word.
TEST_F(DictionaryExportImportTest, EveryAcceptedTextExportsAndImportsUnchanged) {
  const DictionaryPairRules& rules = JCtDictionaryRules();
  const EntryTexts plain{u"猫", u"ねこ", u"Noun", u"貓"};
  std::vector<EntryTexts> accepted;
  // The counter is wider than a UTF-16 unit on purpose. A char16_t would wrap from 0xFFFF to 0 and
  // the loop would not end. The range also takes in lone surrogates.
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    for (std::u16string EntryTexts::*field :
         {&EntryTexts::singular, &EntryTexts::plural, &EntryTexts::base_form}) {
      EntryTexts texts = plain;
      // The unit is added to a text that is already valid, so the field is not empty and the other
      // fields are known to pass. That leaves the added unit to decide the result.
      texts.*field += static_cast<char16_t>(unit);
      // Zero means that validation found nothing wrong. A refused text is dropped here because the
      // promise covers accepted texts alone.
      if (rules.check_fields(texts) == 0) accepted.push_back(texts);
    }
  }
  // A validator that refused nearly everything would make the rest of the test pass with little to
  // check. There are 65536 units in 3 fields, so 196608 texts are tried.
  ASSERT_GT(accepted.size(), 10000u);
  const auto browsing = Browse(Style({}).Get());
  const auto editing = As<IDictionaryBrowsing_UDEditing>(browsing.Get());
  const auto schema = MakeComObject<DictionaryBrowsingSchema>(rules);
  std::vector<ComPtr<IDispatch>> entries;
  for (const EntryTexts& texts : accepted) entries.push_back(Word(texts));
  DictionaryEntriesExporter exporter(schema.Get(), nullptr);
  const std::u16string document = exporter.ExportDocument(entries);
  // Validation and the exporter must agree on which characters are allowed. An entry listed here
  // would be one the user could store but not export.
  EXPECT_TRUE(exporter.skipped().empty());
  const std::vector<ComPtr<IDispatch>> read =
      DictionaryEntriesImporter(editing.Get(), schema.Get(), nullptr).Read(document);
  ASSERT_EQ(read.size(), accepted.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    const EntryTexts& texts = accepted[i];
    // ASSERT stops at the first difference, since one broken rule could otherwise print a failure
    // for thousands of entries.
    ASSERT_EQ(
        testing::ReadEntry(read[i].Get()),
        (SeenEntry{texts.singular, texts.plural, texts.part_of_speech, texts.base_form, u"", true}))
        << i;
  }
}

TEST_F(DictionaryExportImportTest, ControlCharactersAreRefusedWithTheFieldsCode) {
  const DictionaryPairRules& rules = JCtDictionaryRules();
  // The code tells which field is at fault and not which character: 188 for the headword, 186 for
  // the reading and 190 for the translation.
  const struct {
    EntryTexts texts;
    long code;
  } cases[] = {
      {{u"猫\x01", u"ねこ", u"Noun", u"貓"}, 188},
      {{u"\x1B", u"ねこ", u"Noun", u"貓"}, 188},
      {{u"猫", u"ね\x02", u"Noun", u"貓"}, 186},
      {{u"猫", u"ねこ", u"Noun", u"貓\x7"}, 190},
      {{u"猫", u"ねこ", u"Noun", u"\x0B"}, 190},
      // TAB and line ends survive export, but the engine keeps its words
      // apart with them.
      {{u"猫\t", u"ねこ", u"Noun", u"貓"}, 188},
      {{u"猫", u"ねこ", u"Noun", u"貓\r\n"}, 190},
  };
  for (const auto& c : cases) EXPECT_EQ(rules.check_fields(c.texts), c.code) << c.code;

  // An import document may spell one as a character reference; the word is
  // refused with the same code and the others go in.
  const std::u16string user = u"file:///Controls.zdujct";
  const auto browsing = Browse(Style({user}).Get());
  const auto errors = MakeComObject<RecordingErrorSink>();
  const std::u16string text =
      Document(Entry(u"犬", u"いぬ", u"狗") + Entry(u"猫&#1;", u"ねこ", u"貓"));
  // E_FAIL does not mean that nothing was stored. The document itself could be read, so the
  // refusal of its second word leaves the first one in the dictionary.
  EXPECT_EQ(Import(browsing.Get(), user, text, nullptr, errors.Get()), E_FAIL);
  EXPECT_EQ(Headwords(WordsOf(user)), (std::vector<std::u16string>{u"犬"}));
  const auto reports = errors->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, 188);
}

TEST_F(DictionaryExportImportTest, ImportAddsRemovesAndClearsTellingWatchers) {
  const std::u16string user = u"file:///Imported.zdujct";
  const auto browsing = Browse(Style({u"builtin://System.sdjct", user}).Get());
  const auto watcher = MakeComObject<RecordingWatcher>();
  ASSERT_EQ(As<IDictionaryBrowsing_DictionaryWatcher>(browsing.Get())
                ->AddDictionaryWatcher(static_cast<IDictionaryChangeWatcher*>(watcher.Get())),
            S_OK);
  const auto progress = MakeComObject<RecordingProgress>();
  const auto errors = MakeComObject<RecordingErrorSink>();

  // The overwrite marker changes nothing but is taken off.
  const std::u16string added =
      u"<OverWriteImport/>" + Document(Entry(u"犬", u"いぬ", u"狗") + Entry(u"鳥", u"とり", u"鳥"));
  // The marker stands before the XML declaration, which XML allows only at the very start of a
  // document. It therefore has to be cut off before the text is parsed.
  ASSERT_EQ(Import(browsing.Get(), user, added, progress.Get(), errors.Get()), S_OK);
  EXPECT_EQ(Headwords(WordsOf(user)), (std::vector<std::u16string>{u"犬", u"鳥"}));
  std::vector<ChangeEvent> events = watcher->events();
  // One event for a stored word, in document order. An added word has no old entry and a removed
  // one has no new entry, which is how a watcher tells the two apart.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].dictionary, user);
  EXPECT_FALSE(events[0].old_entry);
  ASSERT_TRUE(events[0].new_entry);
  EXPECT_EQ(events[0].new_entry->singular, u"犬");
  EXPECT_EQ(events[1].new_entry->base_form, u"鳥");
  // Import notes grow with the position in the text. The bound is the length of the whole
  // argument, marker included, so a position can be shown against the size of what was passed in.
  const std::vector<INT> notes = progress->notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_LT(notes[0], notes[1]);
  EXPECT_LE(notes[1], static_cast<INT>(added.size()));
  EXPECT_EQ(progress->done(), 1);
  EXPECT_TRUE(errors->reports().empty());

  // Removal of the listed entries only, each told with the old entry.
  ASSERT_EQ(
      Import(browsing.Get(), user, u"<RemoveEntries/>" + Document(Entry(u"犬", u"いぬ", u"狗"))),
      S_OK);
  EXPECT_EQ(Headwords(WordsOf(user)), (std::vector<std::u16string>{u"鳥"}));
  events = watcher->events();
  // The watcher keeps its events across calls: two from the first import and one from the removal,
  // which is why the removal is at index 2.
  ASSERT_EQ(events.size(), 3u);
  ASSERT_TRUE(events[2].old_entry);
  EXPECT_EQ(events[2].old_entry->singular, u"犬");
  EXPECT_FALSE(events[2].new_entry);

  // The marker alone empties the user dictionary named without its scheme
  // and tells no watcher, since no entry was added or removed by name.
  ASSERT_EQ(Import(browsing.Get(), u"Imported.zdujct", u"<RemoveEntries/>", progress.Get()), S_OK);
  EXPECT_TRUE(WordsOf(user).empty());
  EXPECT_EQ(watcher->events().size(), 3u);
  // The count also runs on: one for the first import and one for this call. The removal in between
  // was given no progress object.
  EXPECT_EQ(progress->done(), 2);
}

TEST_F(DictionaryExportImportTest, ImportTouchesOnlyAUserDictionaryOfTheStyle) {
  const std::u16string user = u"file:///Kept.zdujct";
  AddWords(user, {{u"犬", u"いぬ", 0, u"狗", u"Noun"}});
  const auto before = FilesOf(u"Kept");
  const auto browsing = Browse(Style({u"file:///Other.zdujct"}).Get());
  const auto watcher = MakeComObject<RecordingWatcher>();
  As<IDictionaryBrowsing_DictionaryWatcher>(browsing.Get())
      ->AddDictionaryWatcher(static_cast<IDictionaryChangeWatcher*>(watcher.Get()));
  // The names are a user dictionary outside the style, a path that starts at the style's own
  // dictionary and climbs to the other one, a system dictionary, an empty name and a bare parent
  // folder. Comparing just the start of a name would let the second one through.
  for (std::u16string_view name : {u"file:///Kept.zdujct", u"file:///Other.zdujct/../Kept.zdujct",
                                   u"builtin://System.sdjct", u"", u"file:///.."}) {
    // Both kinds of import are tried, as emptying and adding must each check the name before they
    // touch a file. The lengths 19, 35, 22, 0 and 10 differ, so the printed size tells which name
    // failed.
    EXPECT_EQ(Import(browsing.Get(), name, u"<RemoveEntries/>"), E_INVALIDARG) << name.size();
    EXPECT_EQ(Import(browsing.Get(), name, Document(Entry(u"猫", u"ねこ", u"貓"))), E_INVALIDARG)
        << name.size();
  }
  EXPECT_EQ(FilesOf(u"Kept"), before);
  EXPECT_EQ(WordsOf(user).size(), 1u);
  EXPECT_TRUE(watcher->events().empty());
}

TEST_F(DictionaryExportImportTest, VersionThreeDocumentsFileTheTargetUnderSingular) {
  const std::u16string user = u"file:///Old.zdujct";
  const auto browsing = Browse(Style({user}).Get());
  // Here the Japanese side is the target and the Chinese side the source, the reverse of what
  // export writes, so sides must be told apart by their Name. The Base-Form holds a wrong word on
  // purpose: in version 3.0 the translation is read from Singular, and taking 錯 would show the
  // version was ignored.
  const std::u16string old_document =
      u"<?xml version=\"1.0\"?><DictEntryExportData version=\"3.0\"><Entries><Entry>"
      u"<LearningData>x</LearningData>"
      u"<TargetLanguage Name=\"Japanese\"><POS>Noun</POS><Inflections><Singular>猫</Singular>"
      u"<Plural>ねこ</Plural></Inflections></TargetLanguage>"
      u"<SourceLanguage Name=\"ChineseT\"><POS>Noun</POS><Inflections><Base-Form>錯</Base-Form>"
      u"<Singular>貓</Singular></Inflections></SourceLanguage>"
      u"</Entry></Entries></DictEntryExportData>";
  ASSERT_EQ(Import(browsing.Get(), user, old_document), S_OK);
  const std::vector<UDWordEntry> words = WordsOf(user);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].headword, u"猫");
  EXPECT_EQ(words[0].reading, u"ねこ");
  EXPECT_EQ(words[0].translation, u"貓");
}

TEST_F(DictionaryExportImportTest, UnreadableDocumentsChangeNothingAndSayWhy) {
  const std::u16string user = u"file:///Untouched.zdujct";
  AddWords(user, {{u"犬", u"いぬ", 0, u"狗", u"Noun"}});
  const auto before = FilesOf(u"Untouched");
  const auto browsing = Browse(Style({user}).Get());
  const auto watcher = MakeComObject<RecordingWatcher>();
  As<IDictionaryBrowsing_DictionaryWatcher>(browsing.Get())
      ->AddDictionaryWatcher(static_cast<IDictionaryChangeWatcher*>(watcher.Get()));
  const std::u16string good = Entry(u"猫", u"ねこ", u"貓");
  std::u16string wrong_root = Document(good);
  // The opening tag is 20 characters long up to its name's end and the closing one 21. Both are
  // renamed so that the document stays well-formed and is refused for its root, not by the parser.
  wrong_root.replace(wrong_root.find(u"<DictEntryExportData"), 20, u"<Dictionary");
  wrong_root.replace(wrong_root.rfind(u"</DictEntryExportData"), 21, u"</Dictionary");
  std::u16string wrong_version = Document(good);
  wrong_version.replace(wrong_version.find(u"3.5"), 3, u"3.1");
  std::u16string no_version = Document(good);
  // The search text includes the value 3.5, so it passes over the version in the XML declaration,
  // which is 1.0. The 14 characters removed include the leading space.
  no_version.replace(no_version.find(u" version=\"3.5\""), 14, u"");
  std::u16string refused_setter = Document(good + good);
  // The last closing POS tag is on the target side of the second entry, and 8 steps over its 6
  // characters and the CRLF. The first entry is left good, so the case shows that one refused
  // value keeps the whole document out.
  refused_setter.insert(refused_setter.rfind(u"</POS>") + 8,
                        u"<InflectionPattern>p</InflectionPattern>");
  // The results fall into three groups: text that cannot be parsed, XML that is not a document of
  // a known version, and a value that an entry object refuses. A marker in the wrong case is not
  // taken off, so the parser meets a second root and fails.
  const struct {
    const char* what;
    std::u16string text;
    HRESULT hr;
  } cases[] = {
      {"malformed", Document(good).substr(0, 200), kXmlParseError},
      {"empty", u"", kXmlParseError},
      {"marker in the wrong case", u"<removeentries/>" + Document(good), kXmlParseError},
      {"wrong root", wrong_root, E_INVALIDARG},
      {"wrong version", wrong_version, E_INVALIDARG},
      {"no version", no_version, E_INVALIDARG},
      {"a value the entry refuses", refused_setter, E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto progress = MakeComObject<RecordingProgress>();
    const auto errors = MakeComObject<RecordingErrorSink>();
    EXPECT_EQ(Import(browsing.Get(), user, c.text, progress.Get(), errors.Get()), c.hr);
    // Completion is signalled after success alone, so a caller can rely on it not being called for
    // a failed import.
    EXPECT_EQ(progress->done(), 0);
    const auto reports = errors->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].summary.empty());
    EXPECT_EQ(FilesOf(u"Untouched"), before);
  }
  EXPECT_TRUE(watcher->events().empty());
  // A parse failure says where.
  const auto errors = MakeComObject<RecordingErrorSink>();
  // The element b is still open when the closing tag of a arrives on the third line, so that is
  // the line the message must name.
  Import(browsing.Get(), user, u"<a>\r\n<b>\r\n</a>", nullptr, errors.Get());
  ASSERT_EQ(errors->reports().size(), 1u);
  EXPECT_NE(errors->reports()[0].summary.find(u"line 3"), std::u16string::npos);
}

TEST_F(DictionaryExportImportTest, RefusedWordsAreReportedAndNotAnnounced) {
  const std::u16string user = u"file:///Partly.zdujct";
  const auto browsing = Browse(Style({user}).Get());
  const auto watcher = MakeComObject<RecordingWatcher>();
  As<IDictionaryBrowsing_DictionaryWatcher>(browsing.Get())
      ->AddDictionaryWatcher(static_cast<IDictionaryChangeWatcher*>(watcher.Get()));
  const auto progress = MakeComObject<RecordingProgress>();
  const auto errors = MakeComObject<RecordingErrorSink>();
  // The middle entry has no reading (validation code 174).
  const std::u16string text = Document(Entry(u"犬", u"いぬ", u"狗") + Entry(u"猫", u"", u"貓") +
                                       Entry(u"鳥", u"とり", u"鳥"));
  EXPECT_EQ(Import(browsing.Get(), user, text, progress.Get(), errors.Get()), E_FAIL);
  EXPECT_EQ(Headwords(WordsOf(user)), (std::vector<std::u16string>{u"犬", u"鳥"}));
  // Watchers hear of the two words that were stored and not of the refused one. Announcing it
  // would make them show a word the dictionary does not hold.
  EXPECT_EQ(watcher->events().size(), 2u);
  EXPECT_EQ(progress->done(), 0);
  auto reports = errors->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, 174);

  // Removing a word the dictionary does not hold is refused, and the rest
  // still goes.
  const auto removal_errors = MakeComObject<RecordingErrorSink>();
  // The missing word comes first, so the test would fail if removal stopped at the first word it
  // could not find.
  EXPECT_EQ(Import(browsing.Get(), user,
                   u"<RemoveEntries/>" +
                       Document(Entry(u"象", u"ぞう", u"象") + Entry(u"犬", u"いぬ", u"狗")),
                   nullptr, removal_errors.Get()),
            E_FAIL);
  EXPECT_EQ(Headwords(WordsOf(user)), (std::vector<std::u16string>{u"鳥"}));
  EXPECT_EQ(watcher->events().size(), 3u);
  reports = removal_errors->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].summary.find(u"象"), std::u16string::npos);
}

// The sides of an entry may come in either order; an entry that cannot be
// read or stored is named by its place in the document.
TEST_F(DictionaryExportImportTest, SidesInEitherOrderImportAndRefusedEntriesAreNamed) {
  const std::u16string user = u"file:///Sides.zdujct";
  const auto browsing = Browse(Style({user}).Get());
  std::u16string reversed = Entry(u"鳥", u"とり", u"鳥", u"Verb");
  const std::size_t source = reversed.find(u"\t\t<SourceLanguage");
  const std::size_t target = reversed.find(u"\t\t<TargetLanguage");
  const std::size_t end = reversed.find(u"\t</Entry>");
  // Puts the entry's head first, then the target side, the source side and the closing tag. The
  // three offsets are taken before the text is changed, so they all refer to the original order.
  reversed = reversed.substr(0, source) + reversed.substr(target, end - target) +
             reversed.substr(source, target - source) + reversed.substr(end);
  // Both sides use the neutral Language element, so nothing but the Name attribute says which is
  // which.
  const std::u16string as_languages =
      u"<Entry><Language Name=\"ChineseT\"><POS>Noun</POS><Inflections><Base-Form>狗"
      u"</Base-Form></Inflections></Language><Language Name=\"Japanese\"><POS>Noun</POS>"
      u"<Inflections><Plural>いぬ</Plural><Singular>犬</Singular></Inflections></Language></Entry>";
  ASSERT_EQ(Import(browsing.Get(), user, Document(reversed + as_languages)), S_OK);
  const std::vector<UDWordEntry> words = WordsOf(user);
  // 犬 was second in the document but comes first here: the list follows the engine's order, so
  // these indexes must not be read as document places.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], (UDWordEntry{u"犬", u"いぬ", 0, u"狗", u"Noun"}));
  EXPECT_EQ(words[1], (UDWordEntry{u"鳥", u"とり", 0, u"鳥", u"Verb"}));

  // GetErrorInfo hands over the thread's error object and clears it, so a second call would return
  // an empty text. Call this once after a failing import and keep the result, as is done with the
  // refusal below.
  const auto description = [] {
    ComPtr<IErrorInfo> info;
    Bstr text;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info) info->GetDescription(text.Receive());
    return std::u16string(text.view());
  };
  // Sides that disagree on the part of speech: nothing is imported.
  std::u16string disagreeing = reversed;
  // The target side comes first in the reversed entry, so the first Verb found is the target's.
  // The source side keeps Verb, and the two now disagree.
  disagreeing.replace(disagreeing.find(u"Verb"), 4, u"Noun");
  const auto before = FilesOf(u"Sides");
  const auto errors = MakeComObject<RecordingErrorSink>();
  // The good word 猫 comes before the disagreeing entry, so unchanged files prove that the document
  // is read to its end before a word is stored.
  EXPECT_EQ(Import(browsing.Get(), user, Document(Entry(u"猫", u"ねこ", u"貓") + disagreeing),
                   nullptr, errors.Get()),
            E_FAIL);
  const std::u16string refusal = description();
  EXPECT_EQ(refusal, u"Entry 2 holds a value a user-dictionary entry cannot take.");
  ASSERT_EQ(errors->reports().size(), 1u);
  EXPECT_EQ(errors->reports()[0].summary, refusal);
  EXPECT_EQ(FilesOf(u"Sides"), before);

  // Words that validation or the engine refuse are listed by place; the
  // others go in.
  const std::u16string too_long(81, u'長');
  // The first entry lacks a reading and the third has a headword of 81 characters. The fourth is
  // already in the dictionary, and importing it again is not an error.
  EXPECT_EQ(Import(browsing.Get(), user,
                   Document(Entry(u"猫", u"", u"貓") + Entry(u"猫", u"ねこ", u"貓") +
                            Entry(too_long, u"ながい", u"长") + reversed)),
            E_FAIL);
  EXPECT_EQ(description(), u"Entries 1, 3 of 4 were not imported.");
  // 犬, 鳥 and 猫: the repeated 鳥 has not become a second word.
  EXPECT_EQ(WordsOf(user).size(), 3u);
  // The second entry of this removal is held by the dictionary, so the message counts 2 entries
  // and names just the first.
  EXPECT_EQ(Import(browsing.Get(), user,
                   u"<RemoveEntries/>" + Document(Entry(u"象", u"ぞう", u"象") + reversed)),
            E_FAIL);
  EXPECT_EQ(description(), u"Entry 1 of 2 was not removed.");
}

// However many words an import brings, the user dictionary's file is
// written once, and never half.
TEST_F(DictionaryExportImportTest, LargeImportWritesTheDictionaryOnce) {
  const std::u16string user = u"file:///Once.zdujct";
  // Storing one word first makes the dictionary's folder and file exist, since inotify can watch
  // only a path that is already there.
  AddWords(user, {{u"犬", u"いぬ", 0, u"狗", u"Noun"}});
  const auto files = FilesOf(u"Once");
  ASSERT_EQ(files.size(), 1u);
  const std::filesystem::path folder = files.begin()->first.parent_path();
  // Non-blocking mode is what ends the read loop below: once the queue is drained read returns -1
  // instead of waiting for another event.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Each write makes a temporary file, then moves it over the dictionary;
  // watching both keeps inotify from folding the moves into one event.
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  std::u16string entries;
  constexpr int kWords = 700;
  for (int i = 0; i < kWords; ++i) {
    const std::u16string number = ToUtf16(std::to_string(i));
    entries += Entry(u"語" + number, u"ご" + number, u"詞" + number);
  }
  ASSERT_EQ(Import(Browse(Style({user}).Get()).Get(), user, Document(entries)), S_OK);
  int renames = 0;
  // Event headers are read in place through a cast pointer, so the buffer must have their
  // alignment. It is large enough to take many events in one read.
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
    // Events have different lengths: a fixed header followed by len bytes of padded name. Stepping
    // by the header size alone would land inside a name and misread the rest.
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // A move over lexicon.txt marks a finished write. Creations of temporary files are read too
      // but not counted.
      if ((event->mask & IN_MOVED_TO) && std::string_view(event->name) == "lexicon.txt") {
        ++renames;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  // Writing after each word would give 700 moves here. One move also means that the old file stood
  // complete until the new one replaced it.
  EXPECT_EQ(renames, 1);
  // The 700 imported words and the one stored at the start, which shows that the single write kept
  // what was there.
  EXPECT_EQ(WordsOf(user).size(), kWords + 1u);
}

TEST_F(DictionaryExportImportTest, ExportOfAUserDictionaryImportsBackToTheSameWords) {
  const std::u16string from = u"file:///From.zdujct";
  const std::u16string to = u"file:///To.zdujct";
  // Several parts of speech in one field and markup characters in both languages have to survive
  // the way through the stored dictionary as well as through the XML.
  AddWords(from,
           {{u"犬", u"いぬ", 0, u"狗", u"Noun;;Verb"}, {u"A&B", u"えー", 0, u"甲<乙>", u"Noun"}});
  std::u16string text;
  ASSERT_EQ(Export(Browse(Style({from}).Get()).Get(), *Variant(), text), S_OK);
  // The target is a second dictionary that starts empty, so the later export can hold only what
  // the import brought.
  ASSERT_EQ(Import(Browse(Style({to}).Get()).Get(), to, text), S_OK);
  std::u16string again;
  ASSERT_EQ(Export(Browse(Style({to}).Get()).Get(), *Variant(), again), S_OK);
  EXPECT_EQ(again, text);
}

TEST_F(DictionaryExportImportTest, ReaderChoosesSidesByNameAndSkipsWhatItDoesNotKnow) {
  const auto browsing = Browse(Style({}).Get());
  const auto editing = As<IDictionaryBrowsing_UDEditing>(browsing.Get());
  const auto schema = MakeComObject<DictionaryBrowsingSchema>(JCtDictionaryRules());
  const auto progress = MakeComObject<RecordingProgress>();
  // The first entry mixes what must be read with what must be passed over: unknown elements, a
  // second Singular, an English side and a side without a name. The Chinese side has no part of
  // speech, which does not count as disagreeing with Verb.
  const std::u16string text =
      u"<DictEntryExportData version=\"3.5\"><Entries>"
      u"<Note>not an entry</Note>"
      u"<Entry><Semantics><Slot Name=\"Animate\"><I-0>yes</I-0></Slot></Semantics>"
      u"<Language Name=\"Japanese\"><POS>Verb</POS><Inflections><Singular>走る</Singular>"
      u"<Singular>second</Singular><Past>走った</Past><Plural>はしる</Plural></Inflections>"
      u"<Colour>red</Colour></Language>"
      u"<SourceLanguage Name=\"English\"><Inflections><Singular>run</Singular></Inflections>"
      u"</SourceLanguage><SourceLanguage><POS>Noun</POS></SourceLanguage>"
      u"<SourceLanguage Name=\"ChineseT\"><Inflections><Base-Form>跑</Base-Form></Inflections>"
      u"</SourceLanguage></Entry>"
      u"<Entry/></Entries><Entries><Entry/></Entries></DictEntryExportData>";
  const std::vector<ComPtr<IDispatch>> read =
      DictionaryEntriesImporter(editing.Get(), schema.Get(), progress.Get()).Read(text);
  // The Note is not an entry and the second Entries element is not read, so of the three Entry
  // elements in the text two come back.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(testing::ReadEntry(read[0].Get()),
            (SeenEntry{u"走る", u"はしる", u"Verb", u"跑", u"", true}));
  // An empty Entry gives an entry with blank fields. Reading does not judge words, and refusing
  // such an entry is left to validation during import.
  EXPECT_EQ(testing::ReadEntry(read[1].Get()), (SeenEntry{u"", u"", u"", u"", u"", true}));
  // One report per child of the entries element, growing, never past the text.
  const std::vector<INT> notes = progress->notes();
  // The first Entries element has three children, the Note and two entries. The skipped Note is
  // reported too, so progress does not stand still over unknown content.
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_LT(notes[0], notes[1]);
  EXPECT_LT(notes[1], notes[2]);
  EXPECT_LE(notes[2], static_cast<INT>(text.size()));
}

// A bounded sweep in the fuzzer's spirit: a good document cut short at
// every place, or with one unit changed, either imports or is refused and
// then changes nothing.
TEST_F(DictionaryExportImportTest, DamagedDocumentsAreImportedOrChangeNothing) {
  const std::u16string user = u"file:///Swept.zdujct";
  AddWords(user, {{u"犬", u"いぬ", 0, u"狗", u"Noun"}});
  const auto browsing = Browse(Style({user}).Get());
  const auto watcher = MakeComObject<RecordingWatcher>();
  As<IDictionaryBrowsing_DictionaryWatcher>(browsing.Get())
      ->AddDictionaryWatcher(static_cast<IDictionaryChangeWatcher*>(watcher.Get()));
  const std::u16string good = Document(Entry(u"猫", u"ねこ", u"貓"));
  // A unit that opens a tag, one that opens a reference, a quotation mark, a character XML forbids
  // and a harmless letter. The position modulo 5 picks one, so a run gives the same texts again.
  constexpr char16_t kUnits[] = {u'<', u'&', u'"', u'\x01', u'x'};
  std::size_t refused = 0;
  std::size_t imported = 0;
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::u16string changed = good;
    changed[at] = kUnits[at % std::size(kUnits)];
    // Position 0 tries the empty text and a document whose first character is replaced by the same
    // one, so at least one text of the sweep is the good document itself.
    for (const std::u16string& text : {good.substr(0, at), changed}) {
      // Both snapshots are taken anew for each text, because an earlier text may have imported and
      // changed the dictionary.
      const auto before = FilesOf(u"Swept");
      const std::size_t told = watcher->events().size();
      const HRESULT hr = Import(browsing.Get(), user, text);
      // These two results promise that nothing changed. E_FAIL is counted on neither side, since
      // an import can return it after it has stored some of its words.
      if (hr == kXmlParseError || hr == E_INVALIDARG) {
        ++refused;
        EXPECT_EQ(FilesOf(u"Swept"), before) << at;
        EXPECT_EQ(watcher->events().size(), told) << at;
      } else if (hr == S_OK) {
        ++imported;
      }
    }
  }
  // There are just good.size() shortened texts, so more refusals than that prove that some of the
  // documents with a changed unit were refused too.
  EXPECT_GT(refused, good.size());
  EXPECT_GT(imported, 0u);
}

}  // namespace
}  // namespace pellam::engine::dictionary
