// Dictionary browsing from a client process: the J to Ct engine server hands
// out browsing objects for its default style; look-ups call back across the
// bus on the server's threads; user words added through one browsing object
// are announced to the watchers of all of them (also to a watcher that calls
// back into the server while told), found by look-ups and used by the next
// translation; validation reports reach the client's error object; an
// imported document's words are announced and exported again; a damaged user
// dictionary is named and keeps the others answering; and every file and
// folder those steps leave in the user's tree is the user's alone.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "common/testing/recording_error_sink.h"
#include "engine/dictionary/tests/dictionary_client_objects.h"
#include "engine/testing/engine_client.h"
#include "interfaces/dictionary_browsing.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/variant.h"
#include "platform/fs/suite_paths.h"
#include "platform/sys/process.h"
#include "platform/text/utf.h"
#include "platform/xml/xml_document.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;
using namespace engine_client;
using engine::dictionary::testing::ChangeEvent;
using engine::dictionary::testing::RecordingLookup;
using engine::dictionary::testing::RecordingWatcher;
using engine::dictionary::testing::SeenEntry;
using engine::testing::RecordingErrorSink;

// Both addresses are compared letter for letter with the dictionary named in look-up results and
// change events, so they must match the server's spelling.
constexpr char16_t kUser[] = u"file:///User.zdujct";
constexpr char16_t kSystem[] = u"builtin://Halvorn J to Ct Dictionary.sdjct";
// An export of one user word.
constexpr std::u16string_view kOneWordDocument =
    u"<?xml version=\"1.0\"?>\r\n<DictEntryExportData version=\"3.5\">\r\n<Entries>\r\n"
    u"\t<Entry>\r\n\t\t<SourceLanguage Name=\"Japanese\">\r\n\t\t\t<POS>Noun</POS>\r\n"
    u"\t\t\t<Inflections>\r\n\t\t\t\t<Plural>ねこまた</Plural>\r\n"
    u"\t\t\t\t<Singular>猫又</Singular>\r\n\t\t\t</Inflections>\r\n"
    u"\t\t</SourceLanguage>\r\n\t\t<TargetLanguage Name=\"ChineseT\">\r\n"
    u"\t\t\t<POS>Noun</POS>\r\n\t\t\t<Inflections>\r\n\t\t\t\t<Base-Form>妖貓</Base-Form>\r\n"
    u"\t\t\t</Inflections>\r\n\t\t</TargetLanguage>\r\n\t</Entry>\r\n"
    u"</Entries>\r\n</DictEntryExportData>\r\n";

// Asks `object` for the interface whose id is `I::kIid`. The HRESULT is dropped: a null object or
// a refused interface both leave the result null, so the caller tests the pointer.
template <typename I>
ComPtr<I> As(IUnknown* object) {
  ComPtr<I> face;
  if (object) object->QueryInterface(I::kIid, reinterpret_cast<void**>(face.GetAddressOf()));
  return face;
}

// Each test runs against an engine obtained in SetUp. A fatal failure there keeps the test body
// from running, but TearDown still runs.
class DictionaryProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComPtr<IDispatch> engine = RegisterAndCreateEngine();
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine.As(&engine_), S_OK);
  }
  void TearDown() override {
    // The reference has to go before the wait. As a member it would otherwise live until the
    // fixture is destroyed, which is after TearDown; the objects the test bodies hold are locals
    // and are already released.
    engine_.reset();
    EXPECT_TRUE(ServerEnds(30s));
  }

  // A browsing object for a new default style of the server.
  ComPtr<IDispatch> Browse() {
    ComPtr<IDispatch> style;
    EXPECT_EQ(engine_->GetDefaultPreferences(style.GetAddressOf()), S_OK);
    const auto finder = As<IDictionaryBrowsingFinder>(engine_.Get());
    // ASSERT macros need a function that returns void, so failures here are only recorded and the
    // caller gets a null pointer, which it must check before use.
    EXPECT_TRUE(finder);
    ComPtr<IDispatch> browsing;
    if (finder) {
      EXPECT_EQ(finder->GetDictionaryBrowsingInterface(style.Get(), browsing.GetAddressOf()), S_OK);
    }
    return browsing;
  }

  static std::vector<SeenEntry> LookUp(IDispatch* browsing, std::u16string_view text,
                                       const ComPtr<RecordingLookup>& callback) {
    const auto lookup = As<IDictionaryBrowsing_Lookup>(browsing);
    EXPECT_TRUE(lookup);
    // Without the interface no look-up starts, so nothing would ever end the wait below.
    if (!lookup) return {};
    EXPECT_EQ(lookup->Lookup(Bstr(text).Get(), Bstr(u"SourceText").Get(), Bstr(u"ExactMatch").Get(),
                             Bstr(u"AnyPOS").Get(),
                             static_cast<IDictionaryBrowsingLookupResultCallback*>(callback.Get())),
              S_OK);
    // The entries come out of the callback object, not out of the call. The callers pass a new one
    // for each look-up and can read its `ends()` and `status()` afterwards.
    return callback->WaitForEnd();
  }

  std::u16string Translate(std::u16string_view text) {
    Bstr translated;
    EXPECT_EQ(engine_->Translate(Bstr(text).Get(), translated.Receive()), S_OK);
    // The text is copied because the view points into `translated`, which is destroyed on return.
    return std::u16string(translated.view());
  }

  ComPtr<ITranslationEngine3> engine_;
};

TEST_F(DictionaryProcessTest, LookupCallsBackInDictionaryOrderAndEndsOnceAlsoWhenStopped) {
  const ComPtr<IDispatch> browsing = Browse();
  ASSERT_TRUE(browsing);
  const auto callback = MakeComObject<RecordingLookup>();
  // The fields of a SeenEntry stand in this order: Singular text, Plural text, part of speech,
  // translation, dictionary, and whether the entry can be edited.
  EXPECT_EQ(LookUp(browsing.Get(), u"猫", callback),
            (std::vector<SeenEntry>{{u"猫", u"ねこ", u"Noun", u"貓", kSystem, false}}));
  EXPECT_EQ(callback->ends(), 1);
  EXPECT_EQ(callback->status(), S_OK);

  // This callback stops the look-up after one entry. The end must still be told exactly once, and
  // S_FALSE sets a stopped look-up apart from a completed one, which ends with S_OK.
  const auto stopping = MakeComObject<RecordingLookup>(1);
  EXPECT_EQ(LookUp(browsing.Get(), u"あなた", stopping).size(), 1u);
  EXPECT_EQ(stopping->ends(), 1);
  EXPECT_EQ(stopping->status(), S_FALSE);

  const auto info = As<IDictionaryBrowsing_DictionaryInfo>(browsing.Get());
  // No step of this test writes to the user dictionary. Both calls are expected to succeed all the
  // same and to answer 0xFFFFFFFF, not zero; starting from 0 shows that the server did write the
  // values.
  ULONG count = 0;
  ULONG size = 0;
  EXPECT_EQ(info->get_NumberOfEntries(Bstr(kUser).Get(), &count), S_OK);
  EXPECT_EQ(info->get_FileSize(Bstr(kUser).Get(), &size), S_OK);
  EXPECT_EQ(count, 0xFFFFFFFFu);
  EXPECT_EQ(size, 0xFFFFFFFFu);
}

TEST_F(DictionaryProcessTest, AddedUserWordIsAnnouncedFoundAndTranslated) {
  // The word is added through `editor` only, so whatever `viewed` records has crossed from one
  // browsing object to the other.
  const ComPtr<IDispatch> editor = Browse();
  const ComPtr<IDispatch> viewer = Browse();
  ASSERT_TRUE(editor && viewer);
  const auto edited = MakeComObject<RecordingWatcher>();
  const auto viewed = MakeComObject<RecordingWatcher>();
  std::vector<SeenEntry> seen_while_told;
  // Set before the watcher is registered, so no event can arrive without it. The nested look-up
  // waits for its own end, so a server that held look-ups back while announcing would never let
  // this return.
  viewed->during_event = [&] {
    // Back into the server from inside the announcement.
    seen_while_told = LookUp(viewer.Get(), u"猫又", MakeComObject<RecordingLookup>());
  };
  As<IDictionaryBrowsing_DictionaryWatcher>(editor.Get())->AddDictionaryWatcher(edited.Get());
  As<IDictionaryBrowsing_DictionaryWatcher>(viewer.Get())->AddDictionaryWatcher(viewed.Get());

  // The baseline: it shows further down that the new translation was not already there before the
  // word was added.
  const std::u16string before = Translate(u"猫又です。");
  const auto editing = As<IDictionaryBrowsing_UDEditing>(editor.Get());
  ComPtr<IDispatch> word;
  ASSERT_EQ(editing->NewEntry(word.GetAddressOf()), S_OK);
  const auto fields = As<IDictionaryLookupResultEntry_UDEntry>(word.Get());
  ASSERT_TRUE(fields);
  // "Singular" carries the written form and "Plural" its kana reading; the validation test gets
  // its kana error from the text put under "Plural".
  fields->put_SourceInflection(Bstr(u"Singular").Get(), Bstr(u"猫又").Get());
  fields->put_SourceInflection(Bstr(u"Plural").Get(), Bstr(u"ねこまた").Get());
  fields->put_SourcePartOfSpeech(Bstr(u"Noun").Get());
  // The property is named "Base Form" with a space, while the exchange document's element is
  // `Base-Form`.
  fields->put_TranslationInflection(Bstr(u"Base Form").Get(), Bstr(u"妖貓").Get());
  EXPECT_EQ(editing->ValidateEntry(word.Get(), nullptr), S_OK);
  // The second argument is the old entry and the third the new one. A null old entry adds a word;
  // the call near the end of this test swaps the two to remove it.
  ASSERT_EQ(editing->UpdateEntry(Bstr(kUser).Get(), nullptr, word.Get(), nullptr), S_OK);

  // The dictionary is empty here because the event carries it in a field of its own, `dictionary`.
  const SeenEntry added{u"猫又", u"ねこまた", u"Noun", u"妖貓", u"", true};
  for (const auto& watcher : {edited, viewed}) {
    // Read without any waiting: the test relies on UpdateEntry returning only after the watchers
    // have been told.
    const std::vector<ChangeEvent> events = watcher->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].dictionary, kUser);
    EXPECT_FALSE(events[0].old_entry);
    EXPECT_EQ(events[0].new_entry, added);
  }
  // One hit means that the word was already in the dictionary when its announcement went out.
  ASSERT_EQ(seen_while_told.size(), 1u);
  EXPECT_EQ(seen_while_told[0].dictionary, kUser);
  EXPECT_TRUE(seen_while_told[0].editable);

  EXPECT_EQ(before.find(u"妖貓"), std::u16string::npos);
  // The same engine translates the same sentence again with no reload in between, so the edit has
  // to take effect at once.
  EXPECT_NE(Translate(u"猫又です。").find(u"妖貓"), std::u16string::npos);

  // The removal is announced too and may run the nested look-up again, which overwrites
  // `seen_while_told`; that is why its content is checked before this call.
  ASSERT_EQ(editing->UpdateEntry(Bstr(kUser).Get(), word.Get(), nullptr, nullptr), S_OK);
  EXPECT_TRUE(LookUp(viewer.Get(), u"猫又", MakeComObject<RecordingLookup>()).empty());
  EXPECT_EQ(edited->events().size(), 2u);
}

TEST_F(DictionaryProcessTest, ValidationFailureReachesTheClientsErrorObject) {
  const ComPtr<IDispatch> browsing = Browse();
  ASSERT_TRUE(browsing);
  const auto editing = As<IDictionaryBrowsing_UDEditing>(browsing.Get());
  ComPtr<IDispatch> word;
  ASSERT_EQ(editing->NewEntry(word.GetAddressOf()), S_OK);
  const auto fields = As<IDictionaryLookupResultEntry_UDEntry>(word.Get());
  fields->put_SourcePartOfSpeech(Bstr(u"Noun").Get());
  // ね (U+306D) and こ (U+3053) lie within U+3041 to U+30FE, but 又 (U+53C8) does not, so
  // CheckReadingField answers 186.
  fields->put_SourceInflection(Bstr(u"Plural").Get(), Bstr(u"ねこ又").Get());
  fields->put_TranslationInflection(Bstr(u"Base Form").Get(), Bstr(u"妖貓").Get());
  const auto sink = MakeComObject<RecordingErrorSink>();
  EXPECT_EQ(editing->ValidateEntry(word.Get(), sink.Get()), E_FAIL);
  // The failure's description comes back with it.
  ComPtr<IErrorInfo> info;
  // GetErrorInfo hands over the calling thread's error object and clears it, so it is read right
  // after the failing call, before another call can replace it.
  ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
  Bstr description;
  info->GetDescription(description.Receive());
  EXPECT_EQ(description.view(), u"Invalid characters in Kana field.");
  const auto reports = sink->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, 186);
  EXPECT_EQ(reports[0].summary, u"Invalid characters in Kana field.");
  // `pdispVal` is one member of a union and may be read only once the type is known to be
  // VT_DISPATCH, hence the fatal check.
  ASSERT_EQ(reports[0].arguments[0].vt(), VT_DISPATCH);
  const auto details = As<IUDValidationErrorDetails>(reports[0].arguments[0]->pdispVal);
  ASSERT_TRUE(details);
  // Starts at 0 so that the expected -1 can only have come from the server's object.
  LONG field = 0;
  EXPECT_EQ(details->get_FieldCode(&field), S_OK);
  EXPECT_EQ(field, -1);
}

TEST_F(DictionaryProcessTest, ImportedWordsAreAnnouncedTranslatedAndExported) {
  const ComPtr<IDispatch> browsing = Browse();
  ASSERT_TRUE(browsing);
  const auto watcher = MakeComObject<RecordingWatcher>();
  // Registered before the import, because only changes made from then on are expected to be
  // recorded.
  As<IDictionaryBrowsing_DictionaryWatcher>(browsing.Get())->AddDictionaryWatcher(watcher.Get());
  const auto exchange = As<IDictionaryBrowsing_ExportImport>(browsing.Get());
  ASSERT_TRUE(exchange);
  Bstr suffix;
  ASSERT_EQ(exchange->get_FileSuffix(suffix.Receive()), S_OK);
  EXPECT_EQ(suffix.view(), u".xml");

  const std::u16string document(kOneWordDocument);
  ASSERT_EQ(exchange->Import(Bstr(kUser).Get(), Bstr(document).Get(), nullptr, nullptr), S_OK);
  const std::vector<ChangeEvent> events = watcher->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].new_entry, (SeenEntry{u"猫又", u"ねこまた", u"Noun", u"妖貓", u"", true}));
  EXPECT_NE(Translate(u"猫又です。").find(u"妖貓"), std::u16string::npos);

  Bstr exported;
  ASSERT_EQ(exchange->Export(*Variant(), nullptr, exported.Receive()), S_OK);
  // An exact comparison: the tabs, line ends and element order of `kOneWordDocument` are those the
  // exporter writes, so a change to its layout must be made in both places.
  EXPECT_EQ(exported.view(), document);

  // Malformed text: a parse error that says where, and nothing changes.
  EXPECT_EQ(
      exchange->Import(Bstr(kUser).Get(), Bstr(u"<a>\r\n<b>\r\n</a>").Get(), nullptr, nullptr),
      kXmlParseError);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
  Bstr description;
  info->GetDescription(description.Receive());
  EXPECT_NE(description.view().find(u"line 3"), std::u16string_view::npos);
  EXPECT_EQ(watcher->events().size(), 1u);
}

// The files and folders below the user's folders (the sandbox's own
// folders excluded) that anyone but the user may read, write or enter.
std::vector<std::string> OpenToOthers() {
  std::vector<std::string> found;
  for (const char* variable : {"PELLAM_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                               "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const char* root = std::getenv(variable);
    if (!root) continue;
    std::error_code error;
    // With an error code the walk does not throw: a root that does not exist adds nothing, and an
    // error on the way ends the walk of that root. The root folder itself is not checked, only
    // what is below it.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      struct stat st {};
      // lstat looks at a link itself and not at its target. Links are skipped since their own mode
      // bits do not govern access, and a file that vanished since it was listed is skipped as
      // well.
      if (::lstat(it->path().c_str(), &st) != 0 || S_ISLNK(st.st_mode) || S_ISSOCK(st.st_mode)) {
        continue;
      }
      // 077 covers the bits of group and others: 0644 leaves 044 and is reported, while 0600 and
      // 0700 leave 0.
      if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        found.push_back(it->path().string() + " " + mode);
      }
    }
  }
  return found;
}

// Answers the tool's exit code, or -1 after killing it when the wait runs out, so a hanging tool
// fails a comparison with 0 and leaves no process behind.
int RegTool(const std::vector<std::string>& args) {
  auto tool = Process::Start(std::string(PELLAM_BIN_DIR) + "/pellam-reg", args);
  auto status = tool.Wait(60000);
  if (!status) tool.Kill();
  return status ? static_cast<int>(*status) : -1;
}

TEST_F(DictionaryProcessTest, EveryFileTheStepsLeaveIsTheUsersAlone) {
  const ComPtr<IDispatch> browsing = Browse();
  ASSERT_TRUE(browsing);
  const auto exchange = As<IDictionaryBrowsing_ExportImport>(browsing.Get());
  ASSERT_TRUE(exchange);
  const std::string key = "HKCU\\Software\\PellamTest\\Private";
  const std::u16string document =
      u"<?xml version=\"1.0\"?>\r\n<DictEntryExportData version=\"3.5\">\r\n<Entries>\r\n"
      u"\t<Entry>\r\n\t\t<SourceLanguage Name=\"Japanese\">\r\n\t\t\t<POS>Noun</POS>\r\n"
      u"\t\t\t<Inflections>\r\n\t\t\t\t<Plural>ぬえ</Plural>\r\n"
      u"\t\t\t\t<Singular>鵺</Singular>\r\n\t\t\t</Inflections>\r\n"
      u"\t\t</SourceLanguage>\r\n\t\t<TargetLanguage Name=\"ChineseT\">\r\n"
      u"\t\t\t<POS>Noun</POS>\r\n\t\t\t<Inflections>\r\n\t\t\t\t<Base-Form>夜鳥</Base-Form>\r\n"
      u"\t\t\t</Inflections>\r\n\t\t</TargetLanguage>\r\n\t</Entry>\r\n"
      u"</Entries>\r\n</DictEntryExportData>\r\n";
  // The steps run in the order written, and the last one depends on the earlier ones: it exports
  // the registry key that the second step adds.
  struct Step {
    const char* name;
    std::function<void()> run;
  } steps[] = {
      {"a translation", [&] { EXPECT_FALSE(Translate(u"猫です。").empty()); }},
      {"a registry write",
       [&] {
         EXPECT_EQ(RegTool({"add", key, "-v", "secret", "-d", "kept private"}), 0);
       }},
      {"a dictionary import",
       [&] {
         EXPECT_EQ(exchange->Import(Bstr(kUser).Get(), Bstr(document).Get(), nullptr, nullptr),
                   S_OK);
       }},
      {"an export",
       [&] {
         Bstr exported;
         EXPECT_EQ(exchange->Export(*Variant(), nullptr, exported.Receive()), S_OK);
         const auto file = ShellFolderPath(ShellFolder::kPersonal) / "export.reg";
         EXPECT_EQ(RegTool({"export", key, file.string()}), 0);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    // Checked after each step so that a failure belongs to the step named in the trace; comparing
    // with an empty list prints the offending paths and their modes.
    EXPECT_EQ(OpenToOthers(), std::vector<std::string>{});
  }
}

// A user dictionary with one damaged line: a translation fails and names
// its folder, both as the call's error information and to the error object;
// a look-up still answers from the system dictionary and ends with the
// failure; a save, an export and an import fail naming it too; the file is
// left as it was.
TEST_F(DictionaryProcessTest, ADamagedUserDictionaryIsNamedAndTheOthersStillAnswer) {
  namespace fs = std::filesystem;
  const fs::path folder = ShellFolderPath(ShellFolder::kPersonal) / "JCtTranslation" / "Damaged";
  fs::create_directories(folder);
  // The first line is well formed on purpose. If the readable part of the file were used, the
  // look-up of 猫 would also return 家猫, and the expected result holds the system entry alone.
  const std::string damaged =
      "猫\tねこ\tNoun\t家猫\n"
      "not a dictionary line\n";
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // server opens it.
  std::ofstream(folder / "lexicon.txt") << damaged;
  const auto file_text = [&] {
    std::ifstream file(folder / "lexicon.txt");
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  const std::u16string named = u"Cannot open the dictionary '" + folder.u16string() + u"'";

  ComPtr<IDispatch> style;
  // This is the engine's own style and not a new default one, so the dictionary set on it applies
  // to the Translate call below.
  ASSERT_EQ(engine_->get_Preferences(style.GetAddressOf()), S_OK);
  const auto preferences = As<ITranslationPreferences2>(style.Get());
  ASSERT_TRUE(preferences);
  ASSERT_EQ(preferences->put_Preference(Bstr(u"Dictionary_1").Get(),
                                        Bstr(u"file:///Damaged.zdujct").Get()),
            S_OK);
  const auto errors = MakeComObject<RecordingErrorSink>();
  ASSERT_EQ(engine_->put_ErrorInterface(errors.Get()), S_OK);
  Bstr translated;
  EXPECT_EQ(engine_->Translate(Bstr(u"猫です。").Get(), translated.Receive()), E_FAIL);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
  Bstr description;
  info->GetDescription(description.Receive());
  EXPECT_EQ(description.view(), named);
  const auto reports = errors->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].severity, 3);
  EXPECT_EQ(reports[0].code, 2);
  EXPECT_EQ(reports[0].summary, named);

  const auto finder = As<IDictionaryBrowsingFinder>(engine_.Get());
  ComPtr<IDispatch> browsing;
  // Browsing uses the same changed style, so the damaged dictionary and the system dictionary are
  // both searched.
  ASSERT_EQ(finder->GetDictionaryBrowsingInterface(style.Get(), browsing.GetAddressOf()), S_OK);
  const auto callback = MakeComObject<RecordingLookup>();
  EXPECT_EQ(LookUp(browsing.Get(), u"猫", callback),
            (std::vector<SeenEntry>{{u"猫", u"ねこ", u"Noun", u"貓", kSystem, false}}));
  // The status is optional, so it must be known to hold a value before it is dereferenced.
  ASSERT_TRUE(callback->status().has_value());
  EXPECT_TRUE(FAILED(*callback->status()));

  const auto editing = As<IDictionaryBrowsing_UDEditing>(browsing.Get());
  ComPtr<IDispatch> word;
  ASSERT_EQ(editing->NewEntry(word.GetAddressOf()), S_OK);
  const auto fields = As<IDictionaryLookupResultEntry_UDEntry>(word.Get());
  // The entry is well formed, so the refusal below comes from the dictionary and not from the
  // word.
  fields->put_SourceInflection(Bstr(u"Singular").Get(), Bstr(u"犬").Get());
  fields->put_SourceInflection(Bstr(u"Plural").Get(), Bstr(u"いぬ").Get());
  fields->put_SourcePartOfSpeech(Bstr(u"Noun").Get());
  fields->put_TranslationInflection(Bstr(u"Base Form").Get(), Bstr(u"狗").Get());
  // Call it directly after the failing call. It takes the thread's error object away, so an
  // earlier message cannot satisfy a later check; with no error object the text stays empty and
  // does not match.
  const auto failure_named = [&] {
    ComPtr<IErrorInfo> failure;
    Bstr text;
    if (GetErrorInfo(0, failure.GetAddressOf()) == S_OK) failure->GetDescription(text.Receive());
    if (std::u16string(text.view()) == named) return true;
    ADD_FAILURE() << "the failure reads: " << ToUtf8(text.view());
    return false;
  };
  EXPECT_EQ(
      editing->UpdateEntry(Bstr(u"file:///Damaged.zdujct").Get(), nullptr, word.Get(), nullptr),
      E_FAIL);
  EXPECT_TRUE(failure_named());
  const auto exchange = As<IDictionaryBrowsing_ExportImport>(browsing.Get());
  Bstr exported;
  EXPECT_EQ(exchange->Export(*Variant(), nullptr, exported.Receive()), E_FAIL);
  EXPECT_TRUE(failure_named());
  // One text holds no entry and the other a valid one: the import must fail either way, whether or
  // not there is a word to store.
  for (const std::u16string_view text :
       {std::u16string_view(u"<RemoveEntries/>"), kOneWordDocument}) {
    EXPECT_EQ(
        exchange->Import(Bstr(u"file:///Damaged.zdujct").Get(), Bstr(text).Get(), nullptr, nullptr),
        E_FAIL);
    EXPECT_TRUE(failure_named());
  }
  // The whole text is compared, so a rewrite that kept the good line and dropped the damaged one
  // would be noticed.
  EXPECT_EQ(file_text(), damaged);
}

}  // namespace
}  // namespace pellam
