// The engine server program from outside: registration as the registry
// shows it, activation by ProgID from this client process, the answers of
// the engine's automation face and its TranslationEngineSpecification over the bus, the end
// of the server, its side interfaces through their typed proxies, and the
// same through pellam-script.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/server/tests/engine_client.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/co_runtime.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/reg_text.h"
#include "platform/sys/mutex.h"

extern char** environ;

namespace pellam {
namespace {

using namespace std::chrono_literals;
using namespace engine_client;

constexpr char16_t kClsidKey[] = u"HKCR\\CLSID\\{FBDC0D8B-52B3-44B0-B9F4-129502656039}";
constexpr char16_t kListingKey[] =
    u"HKLM\\Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Pellam2020 J to Ct Translation "
    u"Engine 11.0";

// The export of a key, or "" when it is missing.
std::string Export(std::u16string_view key) {
  try {
    return ExportRegText(key);
  } catch (const RegTextError&) {
    return "";
  }
}

std::string Registration() {
  return Export(std::u16string(u"HKCR\\") + kProgId + u".1") +
         Export(std::u16string(u"HKCR\\") + kProgId) + Export(kClsidKey) + Export(kListingKey);
}

std::string Expected() {
  const std::string clsid = "{FBDC0D8B-52B3-44B0-B9F4-129502656039}";
  const std::string progid = "P21JCtTranslationEngine.TranslationEngine";
  const std::string title = "@=\"Pellam2020 J to Ct TranslationEngine Class\"\n";
  auto progid_key = [&](const std::string& name) {
    return "Pellam Registry 1\n[HKEY_CLASSES_ROOT\\" + name + "]\n" + title +
           "[HKEY_CLASSES_ROOT\\" + name + "\\CLSID]\n@=\"" + clsid + "\"\n";
  };
  const std::string c = "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid;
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

HRESULT Call(IDispatch* object, const char16_t* name, WORD flags, std::vector<Variant> args,
             VARIANT* result) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  if (HRESULT hr = object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id); FAILED(hr)) return hr;
  std::vector<VARIANT> raw(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) raw[args.size() - 1 - i] = *args[i].get();
  DISPPARAMS params{raw.data(), nullptr, static_cast<UINT>(raw.size()), 0};
  return object->Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

TEST(EngineProcessTest, RegistrationWritesExactlyTheTable) {
  ASSERT_EQ(RunServer("-RegServer"), 0);
  EXPECT_EQ(Registration(), Expected());
  ASSERT_EQ(RunServer("-regserver"), 0);
  EXPECT_EQ(Registration(), Expected()) << "registering twice leaves one set";
  EXPECT_FALSE(Export(u"HKCR\\TypeLib\\{8A2FF519-880A-4AA3-8B80-CE9897EB07EC}").empty());
}

TEST(EngineProcessTest, UnregistrationRemovesOnlyWhatRegistrationWrote) {
  auto other = RegKey::Create(HKEY_LOCAL_MACHINE,
                              u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Other");
  ASSERT_TRUE(other);
  ASSERT_EQ(other->WriteString(u"SourceLanguage", u"English"), ERROR_SUCCESS);
  ASSERT_EQ(RunServer("/REGSERVER"), 0);
  ASSERT_EQ(RunServer("-x /UnregServer"), 0);
  EXPECT_EQ(Registration(), "");
  EXPECT_EQ(Export(u"HKCR\\TypeLib\\{8A2FF519-880A-4AA3-8B80-CE9897EB07EC}"), "");
  EXPECT_NE(Export(u"HKLM\\Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Other"), "");
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE,
                          u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Other"),
            ERROR_SUCCESS);
}

TEST(EngineProcessTest, FailedRegistrationExitsNonZeroAndPrintsTheHresult) {
  namespace fs = std::filesystem;
  const fs::path services = DBusServicesFolder();
  fs::remove_all(services);
  fs::create_directories(services.parent_path());
  std::ofstream(services) << "a file where the activation folder belongs";
  FILE* pipe = ::popen((kServer + " -RegServer 2>&1").c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  fs::remove(services);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
  EXPECT_NE(output.find("error 0x8"), std::string::npos) << output;
}

TEST(EngineProcessTest, ASwitchFollowedByMoreTextServesInstead) {
  ASSERT_EQ(RunServer("-UnregServer"), 0);
  pid_t child = 0;
  std::string program = kServer, word = "-RegServer", more = "x";
  char* argv[] = {program.data(), word.data(), more.data(), nullptr};
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "a registering process would have ended";
  EXPECT_EQ(Registration(), "");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(EngineProcessTest, ClientCreatesTheEngineByProgIdAndTheServerEndsAfterIt) {
  ASSERT_EQ(RunServer("-RegServer"), 0);
  ASSERT_TRUE(ServerEnds(30s));
  ComPtr<IDispatch> engine = CreateEngine();
  ASSERT_TRUE(engine);
  EXPECT_TRUE(ServerRunning());
  EXPECT_TRUE(IsNamedMutexHeldElsewhere(u"P21JCtTranslationEngine"))
      << "a serving process holds the mutex of its name";

  Variant preferences;
  ASSERT_EQ(Call(engine.Get(), u"Preferences", DISPATCH_PROPERTYGET, {}, preferences.get()), S_OK);
  ASSERT_EQ(preferences.vt(), VT_DISPATCH);
  Variant dictionary;
  EXPECT_EQ(Call(preferences->pdispVal, u"Preference", DISPATCH_PROPERTYGET,
                 {Variant(u"Dictionary_0")}, dictionary.get()),
            S_OK);
  EXPECT_EQ(BstrView(dictionary->bstrVal), u"file:///_PellamUser.zdmjct");
  preferences.Clear();

  Variant spec;
  ASSERT_EQ(
      Call(engine.Get(), u"TranslationEngineSpecification", DISPATCH_PROPERTYGET, {}, spec.get()),
      S_OK);
  ASSERT_EQ(spec.vt(), VT_DISPATCH);
  Variant name;
  EXPECT_EQ(Call(spec->pdispVal, u"FullName", DISPATCH_PROPERTYGET, {}, name.get()), S_OK);
  EXPECT_EQ(BstrView(name->bstrVal), u"Pellam2020 J to Ct Translation Engine 11.0");
  EXPECT_EQ(Call(spec->pdispVal, u"FuzzyMatchEditorProgID", DISPATCH_PROPERTYGET, {}, name.get()),
            S_OK);
  EXPECT_EQ(name.vt(), VT_BSTR);

  // The TranslationEngineSpecification alone keeps the server alive; releasing it ends it.
  engine.reset();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(ServerRunning());
  spec.Clear();
  EXPECT_TRUE(ServerEnds(30s));
}

// The engine's interfaces other than its automation face, called through
// their own proxies as a client program of the suite calls them.
TEST(EngineProcessTest, SideInterfacesAnswerThroughTypedProxies) {
  RegisterEngineInterfaces();
  ASSERT_EQ(RunServer("-RegServer"), 0);
  ASSERT_TRUE(ServerEnds(30s));
  ComPtr<IDispatch> engine = CreateEngine();
  ASSERT_TRUE(engine);

  ComPtr<IFeaturesSupported> features;
  ASSERT_EQ(engine.As(&features), S_OK);
  const std::pair<const char16_t*, LONG> feature_cases[] = {
      {u"UDs", 1}, {u"cantcreatetmas", 1}, {u"AddSentencesToTMA", 1}, {u"UD", 0}, {u"", 0}};
  for (const auto& [name, expected] : feature_cases) {
    LONG supported = -1;
    EXPECT_EQ(features->FeatureSupported(Bstr(name).Get(), &supported), S_OK);
    EXPECT_EQ(supported, expected) << std::u16string_view(name).size();
  }

  ComPtr<IHalvornFileAnalyzer> analyzer;
  ASSERT_EQ(engine.As(&analyzer), S_OK);
  ComPtr<IDispatch> document;
  EXPECT_EQ(
      analyzer->AnalyzeFile(Bstr(u"c:\\docs\\page.xml").Get(), nullptr, document.GetAddressOf()),
      S_OK);
  EXPECT_FALSE(document) << "only SGML files have a document type";

  ComPtr<ITranslationEngine3> typed;
  ASSERT_EQ(engine.As(&typed), S_OK);
  ComPtr<IDispatch> error_interface;
  EXPECT_EQ(typed->get_ErrorInterface(error_interface.GetAddressOf()), S_OK);
  EXPECT_FALSE(error_interface) << "none is held until one is put";
  ComPtr<IDispatch> spec_object;
  ASSERT_EQ(typed->get_TranslationEngineSpecification(spec_object.GetAddressOf()), S_OK);
  ComPtr<ITranslationEngineSpecification> spec;
  ASSERT_EQ(spec_object.As(&spec), S_OK);
  using Getter = HRESULT (ITranslationEngineSpecification::*)(BSTR*);
  const std::pair<Getter, const char16_t*> spec_cases[] = {
      {&ITranslationEngineSpecification::get_FullName,
       u"Pellam2020 J to Ct Translation Engine 11.0"},
      {&ITranslationEngineSpecification::get_LanguagePair, u"Japanese to ChineseT"},
      {&ITranslationEngineSpecification::get_TranslationEngineProgID,
       u"P21JCtTranslationEngine.TranslationEngine.1"},
      {&ITranslationEngineSpecification::get_PreferencesEditorProgID, u".1"},
      {&ITranslationEngineSpecification::get_FuzzyMatchEditorProgID, u""},
  };
  for (const auto& [getter, expected] : spec_cases) {
    Bstr value;
    EXPECT_EQ(((*spec).*getter)(value.Receive()), S_OK);
    EXPECT_EQ(value.view(), expected);
  }
  ComPtr<IDispatch> remote;
  ASSERT_EQ(spec->GetRemoteTranslationEngine(remote.GetAddressOf()), S_OK);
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
  EXPECT_EQ(ends->FindNextEnd(nullptr, 0, nullptr, &end), E_INVALIDARG);

  features.reset();
  analyzer.reset();
  typed.reset();
  spec_object.reset();
  spec.reset();
  remote.reset();
  remote_features.reset();
  contexts.reset();
  ends.reset();
  engine.reset();
  EXPECT_TRUE(ServerEnds(30s));
}

// The file the server copies at start, and the name the search opens it by.
TEST(EngineProcessTest, DefaultExamplesAreCopiedOnceAndNeverOverAnotherCase) {
  namespace fs = std::filesystem;
  ASSERT_EQ(RunServer("-RegServer"), 0);
  const fs::path folder = ShellFolderPath(ShellFolder::kPersonal) / "JCtTranslation" / "TMA";
  fs::remove_all(folder);
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string shipped = read(kBin + "/_PELLAMUSER.zdmjct");
  ASSERT_FALSE(shipped.empty());

  ASSERT_TRUE(ServerEnds(30s));
  CreateEngine().reset();
  EXPECT_EQ(read(folder / "_PELLAMUSER.zdmjct"), shipped);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
      << "no temporary file is left";

  // A user's own file under another case is the same file: left alone.
  fs::remove(folder / "_PELLAMUSER.zdmjct");
  std::ofstream(folder / "_PellamUser.zdmjct") << "the user's own";
  ASSERT_TRUE(ServerEnds(30s));
  CreateEngine().reset();
  EXPECT_EQ(read(folder / "_PellamUser.zdmjct"), "the user's own");
  EXPECT_FALSE(fs::exists(folder / "_PELLAMUSER.zdmjct"));
}

TEST(EngineProcessTest, ScriptDrivesTheEngine) {
  ASSERT_EQ(RunServer("-RegServer"), 0);
  ASSERT_TRUE(ServerEnds(30s)) << "a server still ending would refuse the activation";
  const std::string path = std::string(std::getenv("TMPDIR")) + "/engine.vbs";
  std::ofstream(path)
      << "Set engine = CreateObject(\"P21JCtTranslationEngine.TranslationEngine\")\n"
         "Set spec = engine.TranslationEngineSpecification\n"
         "Print spec.LanguagePair\n"
         "Print spec.TranslationEngineProgID\n"
         "Set prefs = engine.Preferences\n"
         "Print prefs.Preference(\"HandleInputEMailPrefixes\")\n"
         "Print engine.Translate(\"私は学生です。日本語を勉強します。\")\n";
  FILE* pipe = ::popen((kBin + "/pellam-script " + path + " 2>&1").c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 0) << output;
  EXPECT_EQ(output,
            "Japanese to ChineseT\nP21JCtTranslationEngine.TranslationEngine.1\n1\n"
            "我は学生是。日语を学习。\n");
}

}  // namespace
}  // namespace pellam
