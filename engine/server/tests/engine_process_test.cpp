// The engine server program from outside: registration as the registry
// shows it, activation by ProgID from this client process, the answers of
// the engine's automation face and its TranslationEngineSpecification over the bus, the end
// of the server, its side interfaces through their typed proxies (alternate
// words, the chosen inflection and learning among them), and the same
// through pellam-script.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/paths/user_data_paths.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "engine/testing/engine_client.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/dispatch.h"
#include "platform/com/invoke_by_name.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/sys/mutex.h"
#include "platform/testing/registry_export.h"

// POSIX leaves this declaration to the program; it passes the test's environment on to the spawned
// server.
extern char** environ;

namespace pellam {
namespace {

using namespace std::chrono_literals;
using namespace engine_client;

constexpr char16_t kClsidKey[] = u"HKCR\\CLSID\\{FBDC0D8B-52B3-44B0-B9F4-129502656039}";
constexpr char16_t kListingKey[] =
    u"HKLM\\Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Pellam2020 J to Ct Translation "
    u"Engine 11.0";

using pellam::testing::ExportOrEmpty;

// Joins the exports of four keys in the order that Expected() builds them. A key that does not
// exist adds nothing, so an empty result means that none of the four is left.
std::string Registration() {
  return ExportOrEmpty(std::u16string(u"HKCR\\") + kProgId + u".1") +
         ExportOrEmpty(std::u16string(u"HKCR\\") + kProgId) + ExportOrEmpty(kClsidKey) +
         ExportOrEmpty(kListingKey);
}

std::string Expected() {
  const std::string clsid = "{FBDC0D8B-52B3-44B0-B9F4-129502656039}";
  const std::string progid = "P21JCtTranslationEngine.TranslationEngine";
  const std::string title = "@=\"Pellam2020 J to Ct TranslationEngine Class\"\n";
  // Both ProgIDs, with and without the version, have the same contents: the class title and a
  // CLSID subkey. The header line is repeated because each key is exported separately.
  auto progid_key = [&](const std::string& name) {
    return "Pellam Registry 1\n[HKEY_CLASSES_ROOT\\" + name + "]\n" + title +
           "[HKEY_CLASSES_ROOT\\" + name + "\\CLSID]\n@=\"" + clsid + "\"\n";
  };
  // The closing bracket is left off on purpose, so that subkey names can be appended to the same
  // prefix.
  const std::string c = "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid;
  // The text has to match the export byte for byte, including the order of subkeys and values; a
  // value added to the registration needs its line at the right place here.
  return progid_key(progid + ".1") + progid_key(progid) + "Pellam Registry 1\n" + c + "]\n" +
         title + c + "\\Implemented Categories]\n" + c +
         "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}]\n" + c +
         "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}]\n" + c +
         "\\LocalServer32]\n@=\"" + kServer + "\"\n" + c + "\\ProgID]\n@=\"" + progid + ".1\"\n" +
         c + "\\VersionIndependentProgID]\n@=\"" + progid + "\"\n" +
         "Pellam Registry 1\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Pellam2020 "
         "J to Ct Translation Engine 11.0]\n"
         "\"SourceLanguage\"=\"Japanese\"\n"
         "\"TranslationLanguage\"=\"ChineseT\"\n"
         "\"TranslationEngine\"=\"" +
         progid +
         ".1\"\n"
         "\"PreferencesEditor\"=\".1\"\n"
         "\"DictionaryBrowser\"=\"P21DictionaryBrowserLight.Application\"\n"
         "\"UDEditor\"=\"P21JxCDictionaryBrowser.Application\"\n"
         "\"TMAEditor\"=\"P21MultiTMAEditor.Application\"\n"
         "\"FuzzyEditor\"=\"\"\n"
         "\"USEFEditor\"=\"\"\n"
         "\"PreEditor\"=\"\"\n"
         "\"PostEditor\"=\"\"\n";
}

TEST(EngineProcessTest, RegistrationWritesExactlyTheTable) {
  ASSERT_EQ(RunServer("-RegServer"), 0);
  EXPECT_EQ(Registration(), Expected());
  // The same switch in lower case is accepted as well, and running it over an existing
  // registration must not duplicate or change entries.
  ASSERT_EQ(RunServer("-regserver"), 0);
  EXPECT_EQ(Registration(), Expected()) << "registering twice leaves one set";
  // The type library is registered too, but it is not part of Registration(), so it is checked
  // separately.
  EXPECT_FALSE(ExportOrEmpty(u"HKCR\\TypeLib\\{8A2FF519-880A-4AA3-8B80-CE9897EB07EC}").empty());
}

TEST(EngineProcessTest, UnregistrationRemovesOnlyWhatRegistrationWrote) {
  // A neighbour under the shared listing key. It would disappear if unregistration deleted the
  // whole TranslationEngines key instead of this engine's entry.
  auto other = RegKey::Create(HKEY_LOCAL_MACHINE,
                              u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Other");
  ASSERT_TRUE(other);
  ASSERT_EQ(other->WriteString(u"SourceLanguage", u"English"), ERROR_SUCCESS);
  // A slash works like a dash in front of the switch, and upper case is accepted too.
  ASSERT_EQ(RunServer("/REGSERVER"), 0);
  // Text before the switch does not hinder it; it is text after it that makes the program serve
  // instead.
  ASSERT_EQ(RunServer("-x /UnregServer"), 0);
  EXPECT_EQ(Registration(), "");
  EXPECT_EQ(ExportOrEmpty(u"HKCR\\TypeLib\\{8A2FF519-880A-4AA3-8B80-CE9897EB07EC}"), "");
  EXPECT_NE(ExportOrEmpty(u"HKLM\\Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Other"),
            "");
  // The neighbour belongs to this test, and the server rightly left it in place, so it is removed
  // here.
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE,
                          u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Other"),
            ERROR_SUCCESS);
}

TEST(EngineProcessTest, FailedRegistrationExitsNonZeroAndPrintsTheHresult) {
  namespace fs = std::filesystem;
  const fs::path services = DBusServicesFolder();
  // The folder has to go first, since a file cannot be created under the name of an existing
  // directory. With the file in its place, the server cannot write its activation entry.
  fs::remove_all(services);
  fs::create_directories(services.parent_path());
  std::ofstream(services) << "a file where the activation folder belongs";
  // Standard error is merged into the pipe, so the message is found on whichever stream the server
  // prints it.
  FILE* pipe = ::popen((kServer + " -RegServer 2>&1").c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  // Frees the name again; otherwise the registrations in later tests would fail in the same way.
  fs::remove(services);
  // WIFEXITED comes first because a process ended by a signal has no exit code: a crash does not
  // count as a reported failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
  // A failed HRESULT has its top bit set, so in hexadecimal a code such as 0x80070005 starts with
  // 8.
  EXPECT_NE(output.find("error 0x8"), std::string::npos) << output;
}

TEST(EngineProcessTest, ASwitchFollowedByMoreTextServesInstead) {
  // Starts from an empty registry, so that finding nothing afterwards proves the switch was not
  // carried out.
  ASSERT_EQ(RunServer("-UnregServer"), 0);
  pid_t child = 0;
  // Held in strings because argv needs writable character pointers; they have to live until the
  // spawn call has returned.
  std::string program = kServer, word = "-RegServer", more = "x";
  char* argv[] = {program.data(), word.data(), more.data(), nullptr};
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
  std::this_thread::sleep_for(500ms);
  // With WNOHANG, waitpid returns 0 while the child is still running and the child's id once it
  // has ended.
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "a registering process would have ended";
  EXPECT_EQ(Registration(), "");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(EngineProcessTest, ClientCreatesTheEngineByProgIdAndTheServerEndsAfterIt) {
  ASSERT_EQ(RunServer("-RegServer"), 0);
  // A server left from an earlier test would answer the activation itself, so the test waits until
  // there is none.
  ASSERT_TRUE(ServerEnds(30s));
  ComPtr<IDispatch> engine = CreateEngine();
  ASSERT_TRUE(engine);
  EXPECT_TRUE(ServerRunning());
  EXPECT_TRUE(IsNamedMutexHeldElsewhere(u"P21JCtTranslationEngine"))
      << "a serving process holds the mutex of its name";

  Variant preferences;
  // Dispatch objects cross the process boundary here; calls on the preferences object also run in
  // the server.
  ASSERT_EQ(InvokeByName(engine.Get(), u"Preferences", DISPATCH_PROPERTYGET, {}, preferences.get()),
            S_OK);
  ASSERT_EQ(preferences.vt(), VT_DISPATCH);
  Variant dictionary;
  EXPECT_EQ(InvokeByName(preferences->pdispVal, u"Preference", DISPATCH_PROPERTYGET,
                         {Variant(u"Dictionary_0")}, dictionary.get()),
            S_OK);
  EXPECT_EQ(BstrView(dictionary->bstrVal), u"file:///_PellamUser.zdmjct");
  // Releases the reference to the server's preferences object, so that it cannot be what keeps the
  // server alive in the last part of the test.
  preferences.Clear();

  Variant description;
  ASSERT_EQ(InvokeByName(engine.Get(), u"TranslationEngineSpecification", DISPATCH_PROPERTYGET, {},
                         description.get()),
            S_OK);
  ASSERT_EQ(description.vt(), VT_DISPATCH);
  Variant name;
  EXPECT_EQ(InvokeByName(description->pdispVal, u"FullName", DISPATCH_PROPERTYGET, {}, name.get()),
            S_OK);
  EXPECT_EQ(BstrView(name->bstrVal), u"Pellam2020 J to Ct Translation Engine 11.0");
  EXPECT_EQ(InvokeByName(description->pdispVal, u"FuzzyMatchEditorProgID", DISPATCH_PROPERTYGET, {},
                         name.get()),
            S_OK);
  // The engine has no such editor, yet the property answers with a string and not with an empty
  // variant.
  EXPECT_EQ(name.vt(), VT_BSTR);

  // The TranslationEngineSpecification alone keeps the server alive; releasing it ends it.
  engine.reset();
  // A server that ends with its last engine would need a moment to do so; the pause gives it time
  // to show that mistake.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(ServerRunning());
  description.Clear();
  EXPECT_TRUE(ServerEnds(30s));
}

// The engine's interfaces other than its automation face, called through
// their own proxies as a client program of the suite calls them.
TEST(EngineProcessTest, SideInterfacesAnswerThroughTypedProxies) {
  ComPtr<IDispatch> engine = RegisterAndCreateEngine();
  ASSERT_TRUE(engine);

  ComPtr<IFeaturesSupported> features;
  ASSERT_EQ(engine.As(&features), S_OK);
  // Names are compared without regard to case but as a whole: UD is not accepted as the start of
  // UDs. An unknown or empty name is no error, the call succeeds and answers 0.
  const std::pair<const char16_t*, LONG> feature_cases[] = {
      {u"UDs", 1}, {u"cantcreatetmas", 1}, {u"AddSentencesToTMA", 1}, {u"UD", 0}, {u"", 0}};
  for (const auto& [name, expected] : feature_cases) {
    // Starts at a value that is neither answer, so an output left unwritten fails the comparison.
    LONG supported = -1;
    EXPECT_EQ(features->FeatureSupported(Bstr(name).Get(), &supported), S_OK);
    EXPECT_EQ(supported, expected) << std::u16string_view(name).size();
  }

  ComPtr<IHalvornFileAnalyzer> analyzer;
  ASSERT_EQ(engine.As(&analyzer), S_OK);
  ComPtr<IDispatch> document;
  // A null document with S_OK is a regular answer, so clients have to test the pointer as well as
  // the result code.
  EXPECT_EQ(
      analyzer->AnalyzeFile(Bstr(u"c:\\docs\\page.xml").Get(), nullptr, document.GetAddressOf()),
      S_OK);
  EXPECT_FALSE(document) << "only SGML files have a document type";

  ComPtr<ITranslationEngine3> typed;
  ASSERT_EQ(engine.As(&typed), S_OK);
  ComPtr<IDispatch> error_interface;
  EXPECT_EQ(typed->get_ErrorInterface(error_interface.GetAddressOf()), S_OK);
  EXPECT_FALSE(error_interface) << "none is held until one is put";
  ComPtr<IDispatch> description_object;
  ASSERT_EQ(typed->get_TranslationEngineSpecification(description_object.GetAddressOf()), S_OK);
  ComPtr<ITranslationEngineSpecification> description;
  ASSERT_EQ(description_object.As(&description), S_OK);
  using Getter = HRESULT (ITranslationEngineSpecification::*)(BSTR*);
  // The values match what registration lists, among them the bare ".1" and the empty editor name,
  // which comes back as an empty string with S_OK.
  const std::pair<Getter, const char16_t*> description_cases[] = {
      {&ITranslationEngineSpecification::get_FullName,
       u"Pellam2020 J to Ct Translation Engine 11.0"},
      {&ITranslationEngineSpecification::get_LanguagePair, u"Japanese to ChineseT"},
      {&ITranslationEngineSpecification::get_TranslationEngineProgID,
       u"P21JCtTranslationEngine.TranslationEngine.1"},
      {&ITranslationEngineSpecification::get_PreferencesEditorProgID, u".1"},
      {&ITranslationEngineSpecification::get_FuzzyMatchEditorProgID, u""},
  };
  for (const auto& [getter, expected] : description_cases) {
    Bstr value;
    // The pointer is dereferenced first because the getter is a pointer to member, called with .*
    // on the interface itself.
    EXPECT_EQ(((*description).*getter)(value.Receive()), S_OK);
    EXPECT_EQ(value.view(), expected);
  }
  ComPtr<IDispatch> remote;
  // The specification leads back to an engine object, which can be asked for the engine's other
  // interfaces like the one created by ProgID.
  ASSERT_EQ(description->GetRemoteTranslationEngine(remote.GetAddressOf()), S_OK);
  ComPtr<IFeaturesSupported> remote_features;
  ASSERT_EQ(remote.As(&remote_features), S_OK);
  LONG supported = 0;
  EXPECT_EQ(remote_features->FeatureSupported(Bstr(u"TMAs").Get(), &supported), S_OK);
  EXPECT_EQ(supported, 1);

  ComPtr<ITranslationContextProducer> contexts;
  ASSERT_EQ(engine.As(&contexts), S_OK);
  LONG has_context = -1;
  EXPECT_EQ(contexts->HasContext(&has_context), S_OK);
  EXPECT_EQ(has_context, 0) << "the default style is plain text";

  ComPtr<ISentenceEndFinder3> ends;
  ASSERT_EQ(engine.As(&ends), S_OK);
  UINT end = 0;
  // A null text is refused even with a length of 0, and the refusal reaches the client as an error
  // code through the proxy.
  EXPECT_EQ(ends->FindNextEnd(nullptr, 0, nullptr, &end), E_INVALIDARG);

  // Each of these pointers refers to an object in the server, and one forgotten reference would
  // keep the process alive until the wait below runs out.
  features.reset();
  analyzer.reset();
  typed.reset();
  description_object.reset();
  description.reset();
  remote.reset();
  remote_features.reset();
  contexts.reset();
  ends.reset();
  engine.reset();
  EXPECT_TRUE(ServerEnds(30s));
}

using engine::TextRange;
using engine::WordAlignment;
using engine::WordAlignments;

// The ten word-record arrays of one sentence, owned by the test.
struct WordArrays {
  // Zeroed, so that each starts as VT_EMPTY and can be cleared whatever was put into it.
  std::array<VARIANT, engine::kWordArrayCount> values{};
  explicit WordArrays(const WordAlignments& words) { engine::RangesToVariantArrays(words, all()); }
  // Frees the arrays that the constructor or a call left in the variants. Helpers take this struct
  // by reference, because a copy would share the arrays and clear them twice.
  ~WordArrays() {
    for (VARIANT& v : values) VariantClear(&v);
  }
  VARIANT* operator[](std::size_t i) { return &values[i]; }
  // Gives pointers into this object and no copies, so a call can replace the arrays in place; the
  // result is valid as long as the object.
  engine::WordArrayVariants all() {
    engine::WordArrayVariants a{};
    for (std::size_t i = 0; i < engine::kWordArrayCount; ++i) a[i] = &values[i];
    return a;
  }
};

// Hides the long argument list and the handling of the in-out string. The first six arrays stand
// before the index, the other four after the translation.
HRESULT ChooseInflection(IAlternateWordsInfo2* alternates, const Bstr& sentence, INT start, INT end,
                         INT idx, Bstr& translation, WordArrays& a) {
  // The call may free this string and put another in its place, so ownership leaves the wrapper
  // for its duration. Adopt takes back whatever is there afterwards, which after a failure is the
  // string that was sent.
  BSTR raw = translation.Detach();
  const HRESULT hr =
      alternates->FancyGenerateChosenInflection(sentence.Get(), start, end, a[0], a[1], a[2], a[3],
                                                a[4], a[5], idx, &raw, a[6], a[7], a[8], a[9]);
  translation = Bstr::Adopt(raw);
  return hr;
}

// A client program lets its user pick another translation of a word: the
// alternates of the word, the chosen one put into the translated sentence
// with its word records, and the choice learned for the style, all through
// the typed proxies of the server's objects.
TEST(EngineProcessTest, AlternateWordsChosenInflectionAndLearningFromAClient) {
  ComPtr<IDispatch> engine = RegisterAndCreateEngine();
  ASSERT_TRUE(engine);
  ComPtr<IAlternateWord3> generator;
  ASSERT_EQ(engine.As(&generator), S_OK);

  // 彼 女 は 学 生 で す: the word 彼女 is 0 to 2.
  const Bstr sentence(u"彼女は学生です");
  const Bstr current(u"她");
  // The end is exclusive and the sentence has 7 units, 0 to 6: the first word is empty, the second
  // starts at the end of the text, and the third ends before it starts.
  const std::pair<UINT, UINT> bad_words[] = {{2, 2}, {7, 9}, {3, 1}};
  for (const auto& [start, end] : bad_words) {
    ComPtr<IDispatch> none;
    EXPECT_EQ(generator->GenerateAlternateWords(sentence.Get(), start, end, 1, current.Get(), 5, 0,
                                                none.GetAddressOf()),
              E_INVALIDARG)
        << start << "-" << end;
    EXPECT_FALSE(none);
  }
  ComPtr<IDispatch> made;
  ASSERT_EQ(generator->GenerateAlternateWords(sentence.Get(), 0, 2, 1, current.Get(), 5, 0,
                                              made.GetAddressOf()),
            S_OK);
  ComPtr<IAlternateWordsInfo2> alternates;
  ASSERT_EQ(made.As(&alternates), S_OK);
  UINT count = 0;
  ASSERT_EQ(alternates->get_count(&count), S_OK);
  // Index 0 is the current translation and index 1 the alternative, so valid indexes are 0 and 1.
  ASSERT_EQ(count, 2u);
  Bstr text;
  EXPECT_EQ(alternates->GetSrcText(1, text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"彼女");
  EXPECT_EQ(alternates->GetTrgText(0, text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"她");
  EXPECT_EQ(alternates->GetTrgText(1, text.Receive()), S_OK);
  EXPECT_EQ(text.view(), u"女朋友");
  UINT value = 0;
  EXPECT_EQ(alternates->GetSrcPOS(1, &value), S_OK);
  // The source and target parts of speech, 1 and 5, equal the values handed to
  // GenerateAlternateWords above.
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(alternates->GetTrgPOS(1, &value), S_OK);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(alternates->GetDictID(1, &value), S_OK);
  EXPECT_EQ(value, 2u) << "the default style's system dictionary is its third";
  for (const INT bad : {-1, 2}) {
    EXPECT_EQ(alternates->GetTrgText(bad, text.Receive()), E_INVALIDARG);
    // The string held a word from the earlier call. A refused call leaves it null, so an old
    // result cannot be mistaken for the answer.
    EXPECT_TRUE(text.IsNull());
  }

  // Translation 她是學生: 彼女 -> 她 (0, 1), 学生 -> 學生 (2, 2).
  const WordAlignments words{WordAlignment({{0, 2}}, {{0, 1}}, engine::WordAttributes{7, 1, 1, 1}),
                             WordAlignment({{3, 2}}, {{2, 2}}, engine::WordAttributes{3, 1, 1, 1})};
  {
    WordArrays arrays(words);
    Bstr translation(u"她是學生");
    // 她 at (0, 1) gives way to 女朋友 with 3 units, so the translation grows by 2. The second word's
    // target moves from 2 to 4 and keeps its length, and the replaced word takes the alternate's
    // dictionary id 2 and part of speech 5.
    ASSERT_EQ(ChooseInflection(alternates.Get(), sentence, 0, 2, 1, translation, arrays), S_OK);
    EXPECT_EQ(translation.view(), u"女朋友是學生");
    const WordAlignments back = engine::VariantArraysToRanges(arrays.all());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].target_ranges(), (std::vector<TextRange>{{0, 3}}));
    EXPECT_EQ(back[1].target_ranges(), (std::vector<TextRange>{{4, 2}}));
    EXPECT_EQ(back[0].GetDictID(), 2);
    EXPECT_EQ(back[0].GetTargetPOS(), 5);
    EXPECT_EQ(back[1].GetDictID(), 3) << "the other word is left alone";
  }
  struct BadCase {
    const char* name;
    INT start;
    INT end;
    INT idx;
    const char16_t* translation;
  };
  // Each row breaks one condition. 学生 covers source 3 and 4, so a word from 5 to 6 meets no range;
  // index 2 is one past the last alternate; and in the final row the target (2, 2) would end at 4
  // in a translation of 2 units.
  const BadCase bad_cases[] = {
      {"outside every source range", 5, 6, 0, u"她是學生"},
      {"word end beyond the sentence", 0, 40, 0, u"她是學生"},
      {"word end before its start", 0, -1, 0, u"她是學生"},
      {"negative word start", -1, 2, 0, u"她是學生"},
      {"invalid alternate", 0, 2, 2, u"她是學生"},
      {"target range beyond the translation", 3, 5, 0, u"她是"},
  };
  // A failed call brings no out values back over the bus: the client keeps
  // the sentence and records it sent.
  for (const BadCase& c : bad_cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that a failed call cannot influence the next one.
    WordArrays arrays(words);
    Bstr translation(c.translation);
    EXPECT_EQ(
        ChooseInflection(alternates.Get(), sentence, c.start, c.end, c.idx, translation, arrays),
        E_INVALIDARG);
    EXPECT_EQ(translation.view(), c.translation);
    const WordAlignments kept = engine::VariantArraysToRanges(arrays.all());
    ASSERT_EQ(kept.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(kept[i].source_ranges(), words[i].source_ranges());
      EXPECT_EQ(kept[i].target_ranges(), words[i].target_ranges());
      EXPECT_EQ(kept[i].GetDictID(), words[i].GetDictID());
    }
  }

  // The choice is kept in the style's learning folder, which the server and
  // this client share; a bad index is refused and changes nothing.
  const std::filesystem::path learned =
      std::filesystem::path(GetUserDataFolder("JCtTranslation")) / "User" / "priorities.txt";
  // Reads the bytes as they are. A file that does not exist gives an empty string, so the checks
  // below need no separate test for its presence.
  const auto read = [&learned] {
    std::ifstream in(learned, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(alternates->LearnChoice(1), S_OK);
  // Taken after the valid choice, as the state that the refused calls have to leave untouched.
  const std::string after_choice = read();
  EXPECT_NE(after_choice.find("女朋友"), std::string::npos) << after_choice;
  // The same bounds as for GetTrgText: -1 and 2 are refused with two alternates.
  for (const INT bad : {-1, 2}) EXPECT_EQ(alternates->LearnChoice(bad), E_INVALIDARG);
  EXPECT_EQ(read(), after_choice);

  // The alternates object is held by two pointers, made and alternates; both have to be released
  // before the server can end.
  generator.reset();
  alternates.reset();
  made.reset();
  engine.reset();
  EXPECT_TRUE(ServerEnds(30s)) << "the alternates objects keep the server alive until released";
}

// The file the server copies at start, and the name the search opens it by.
TEST(EngineProcessTest, DefaultExamplesAreCopiedOnceAndNeverOverAnotherCase) {
  namespace fs = std::filesystem;
  ASSERT_EQ(RunServer("-RegServer"), 0);
  const fs::path folder = ShellFolderPath(ShellFolder::kPersonal) / "JCtTranslation" / "TMA";
  // Removes the folder itself, so the server has to create it as well as the file.
  fs::remove_all(folder);
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string shipped = read(kBin + "/_PELLAMUSER.zdmjct");
  // An unreadable file reads as empty, so without this check two missing files would compare as
  // equal.
  ASSERT_FALSE(shipped.empty());

  // The copy is made when the process starts. An older server still running would take the
  // activation and copy nothing.
  ASSERT_TRUE(ServerEnds(30s));
  // The object is released at once: activation is needed just to make the server start.
  CreateEngine().reset();
  EXPECT_EQ(read(folder / "_PELLAMUSER.zdmjct"), shipped);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
      << "no temporary file is left";

  // A user's own file under another case is the same file: left alone.
  fs::remove(folder / "_PELLAMUSER.zdmjct");
  // The stream is a temporary, so the text is on disk before the next server starts. The different
  // content shows whether the file was overwritten.
  std::ofstream(folder / "_PellamUser.zdmjct") << "the user's own";
  ASSERT_TRUE(ServerEnds(30s));
  CreateEngine().reset();
  EXPECT_EQ(read(folder / "_PellamUser.zdmjct"), "the user's own");
  // On a file system that tells case apart, the shipped name could be created beside the user's
  // file; that second copy must not appear.
  EXPECT_FALSE(fs::exists(folder / "_PELLAMUSER.zdmjct"));
}

// From the copy start-up makes to the search the translation opens, under
// the names the programs use: the shipped example pair is the translation.
TEST(EngineProcessTest, AFreshInstallationTranslatesByTheShippedExamples) {
  namespace fs = std::filesystem;
  // The example search is a server of its own and has to be registered before the engine can use
  // it.
  ASSERT_EQ(std::system((kBin + "/P21MultiTMASearch -RegServer").c_str()), 0);
  ASSERT_EQ(RunServer("-RegServer"), 0);
  ASSERT_TRUE(ServerEnds(30s));
  // Done while no engine server is running, so that the activation below starts one and makes it
  // copy the examples again.
  fs::remove_all(ShellFolderPath(ShellFolder::kPersonal) / "JCtTranslation" / "TMA");
  ComPtr<IDispatch> engine = CreateEngine();
  ASSERT_TRUE(engine);
  ComPtr<ITranslationEngine3> typed;
  ASSERT_EQ(engine.As(&typed), S_OK);
  Bstr translated;
  // This sentence is in the shipped examples and comes back as their translation, which also shows
  // that the copied file was found and opened.
  ASSERT_EQ(typed->Translate(Bstr(u"今日はいい天気ですね。").Get(), translated.Receive()), S_OK);
  EXPECT_EQ(translated.view(), u"今天天氣真好啊。");
  ASSERT_EQ(typed->Translate(Bstr(u"私は学生です。").Get(), translated.Receive()), S_OK);
  EXPECT_EQ(translated.view(), u"我是學生。") << "other sentences go through the engine";
}

TEST(EngineProcessTest, ScriptDrivesTheEngine) {
  ASSERT_EQ(RunServer("-RegServer"), 0);
  ASSERT_TRUE(ServerEnds(30s)) << "a server still ending would refuse the activation";
  // The script is written to TMPDIR, which the environment of the test run has to provide.
  const std::string path = std::string(std::getenv("TMPDIR")) + "/engine.vbs";
  // The temporary stream closes at the end of the statement, so the interpreter finds the complete
  // file.
  std::ofstream(path)
      << "Set engine = CreateObject(\"P21JCtTranslationEngine.TranslationEngine\")\n"
         "Set description = engine.TranslationEngineSpecification\n"
         "Print description.LanguagePair\n"
         "Print description.TranslationEngineProgID\n"
         "Set prefs = engine.Preferences\n"
         "Print prefs.Preference(\"HandleInputEMailPrefixes\")\n"
         "Print engine.Translate(\"私は学生です。日本語を勉強します。\")\n";
  // Error messages of the interpreter join the output, so a failing script shows its reason in the
  // comparison and in the failure text.
  FILE* pipe = ::popen((kBin + "/pellam-script " + path + " 2>&1").c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 0) << output;
  // The four Print lines in order: language pair, versioned ProgID, the preference as 1, and the
  // translation. The two sentences are translated one after the other and joined without a blank.
  EXPECT_EQ(output,
            "Japanese to ChineseT\nP21JCtTranslationEngine.TranslationEngine.1\n1\n"
            "我是學生。學習日語。\n");
}

}  // namespace
}  // namespace pellam
