// The information server as its clients meet it: started by the bus, two
// client processes sharing a cookie's pair and style and told of each
// other's changes, a killed client that does not stop the notifications,
// the process ending after the last release and saving its state, which the
// next start loads (saved states whole and damaged); the tools the server
// starts for its clients through each road, against the stand-ins and a
// tool command table of the test, the ProgIDs and help names it refuses,
// and the tool launcher program started by hand and by its ProgID.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "interfaces/info_store.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/memory_stream.h"
#include "platform/sys/mutex.h"
#include "platform/sys/process.h"
#include "platform/testing/registry_export.h"
#include "platform/text/utf.h"
#include "tools/browser/addin_info.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::u16string>;

constexpr std::u16string_view kSavedKey = u"Software\\Halvorn_Corp\\PellamV21\\IEAddin";
// Generous: only a machine that has stopped would take this long.
constexpr auto kPatience = 60s;

void RunProgram(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits until the client wrote "ready" (or ended).
void WaitReady(Process& client, const std::filesystem::path& file) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (ReadFile(file).find("ready\n") == std::string::npos) {
    ASSERT_FALSE(client.Wait(0)) << "the client ended";
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the client never got ready";
    std::this_thread::sleep_for(10ms);
  }
}

// Waits until no process holds the server's mutex: the server has ended.
void WaitServerEnd() {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (IsNamedMutexHeldElsewhere(u"P21InfoStore")) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the server did not end";
    std::this_thread::sleep_for(20ms);
  }
}

class Recorder final : public ComObject<Recorder, DispatchImpl<IIEInfoServerCallback>> {
 public:
  HRESULT TranslationEngineChanged(BSTR pair) override {
    std::lock_guard lock(mu_);
    heard_.push_back(u"engine " + std::u16string(BstrView(pair)));
    return S_OK;
  }
  HRESULT TranslationStyleChanged(BSTR pair, BSTR style) override {
    std::lock_guard lock(mu_);
    heard_.push_back(u"style " + std::u16string(BstrView(pair)) + u"/" +
                     std::u16string(BstrView(style)));
    return S_OK;
  }
  Texts Take() {
    std::lock_guard lock(mu_);
    return std::exchange(heard_, {});
  }

 private:
  std::mutex mu_;
  Texts heard_;
};

class InfoStoreProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // S_FALSE when an earlier suite of this program set it up.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterInfoStoreIdl();
    const std::string bin = PELLAM_BIN_DIR;
    for (const char* program :
         {"P21TranslationEngineLocator", "P21FilterLanguages", "P21EJTranslationEngine",
          "P21JETranslationEngine", "P21JCtTranslationEngine", "P21Helper", "P21IEInfoStore",
          "P21TranslationAssistant", "P21EnglishGrammer", "P21OlderApplet", "P21ToolsCallCOM",
          "P21CommonPreferencesEditor"}) {
      RunProgram(bin + "/" + program + " -RegServer");
    }
  }

  static ComPtr<IIEInfoServer3> Connect() {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"P21InfoStore.IEInfoServer", &clsid), S_OK);
    ComPtr<IIEInfoServer3> server;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IIEInfoServer3,
                               reinterpret_cast<void**>(server.GetAddressOf())),
              S_OK);
    return server;
  }
  static std::u16string Pair(IIEInfoServer3& server, LONG cookie) {
    Bstr pair;
    EXPECT_EQ(server.get_CurrentEnginePair(cookie, pair.Receive()), S_OK);
    return std::u16string(pair.view());
  }
  static std::u16string Style(IIEInfoServer3& server, LONG cookie, std::u16string_view pair) {
    Bstr style;
    EXPECT_EQ(server.get_CurrentStyleName(cookie, Bstr(pair).Get(), style.Receive()), S_OK);
    return std::u16string(style.view());
  }

  std::filesystem::path File(const std::string& name) {
    return std::filesystem::path(::testing::TempDir()) / name;
  }
  Process StartClient(const std::filesystem::path& file, const std::vector<std::string>& args) {
    std::filesystem::remove(file);
    std::vector<std::string> all{file.string()};
    all.insert(all.end(), args.begin(), args.end());
    return Process::Start(INFO_STORE_TEST_CLIENT, all);
  }
};

TEST_F(InfoStoreProcessTest, TwoClientsShareACookieAndHearEachOther) {
  const auto heard_by_b = File("b.txt");
  Process b = StartClient(heard_by_b, {"7"});
  ASSERT_NO_FATAL_FAILURE(WaitReady(b, heard_by_b));

  ComPtr<IIEInfoServer3> server = Connect();
  ASSERT_TRUE(server);
  auto recorder = MakeComObject<Recorder>();
  ASSERT_EQ(server->RegisterCallback(7, recorder.Get()), S_OK);
  ASSERT_EQ(server->put_CurrentStyleName(7, Bstr(u"Japanese to English").Get(), Bstr(u"01").Get()),
            S_OK);
  EXPECT_EQ(recorder->Take(),
            (Texts{u"engine Japanese to English", u"style Japanese to English/01"}));
  EXPECT_EQ(ReadFile(heard_by_b),
            "ready\nengine Japanese to English\nstyle Japanese to English/01\n");

  // A third client sets the pair and style from its own process.
  const auto heard_by_c = File("c.txt");
  Process c = StartClient(heard_by_c, {"7", "English to Japanese", "02"});
  ASSERT_NO_FATAL_FAILURE(WaitReady(c, heard_by_c));
  EXPECT_EQ(recorder->Take(),
            (Texts{u"engine English to Japanese", u"style English to Japanese/02"}));

  // A killed client does not stop the notifications to the others.
  c.Kill();
  c.Wait(INFINITE);
  EXPECT_EQ(server->put_CurrentEnginePair(7, Bstr(u"Japanese to English").Get()), S_OK);
  EXPECT_EQ(recorder->Take(), (Texts{u"engine Japanese to English"}));
  EXPECT_NE(ReadFile(heard_by_b).find("style English to Japanese/02\nengine Japanese to English\n"),
            std::string::npos);

  // A new cookie starts from what was set last.
  EXPECT_EQ(Pair(*server, 8), u"Japanese to English");
  EXPECT_EQ(Style(*server, 8, u"English to Japanese"), u"02");

  // The translation helper's face translates with the stand-in helper.
  ComPtr<IXlateHelper7> helper;
  ASSERT_EQ(
      server->QueryInterface(IID_IXlateHelper7, reinterpret_cast<void**>(helper.GetAddressOf())),
      S_OK);
  ASSERT_EQ(helper->SetEnginePairAndPrefs(Bstr(u"English to Japanese").Get(), Bstr(u"").Get()),
            S_OK);
  Bstr translation;
  ASSERT_EQ(helper->SyncTranslate(Bstr(u"a cat").Get(), translation.Receive()), S_OK);
  EXPECT_NE(translation.view().find(u"猫"), std::u16string_view::npos);
  // Words are looked up through the dictionary browsing of an engine that
  // offers it (the English-Japanese stand-ins do not).
  ASSERT_EQ(helper->SetEnginePairAndPrefs(Bstr(u"Japanese to ChineseT").Get(), Bstr(u"").Get()),
            S_OK);
  Variant headwords, translations, parts;
  LONG length = 0;
  ASSERT_EQ(helper->LookupWords(Bstr(u"「猫 です").Get(), 1, 0, 0, headwords.Receive(),
                                translations.Receive(), parts.Receive(), &length),
            S_OK);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(VariantToWStringVector(*headwords), std::vector<std::u16string>{u"猫"});
  EXPECT_EQ(VariantToWStringVector(*translations), std::vector<std::u16string>{u"貓"});

  // The last release ends the server, which saves; the next start loads.
  b.Kill();
  b.Wait(INFINITE);
  helper.reset();
  server.reset();
  ASSERT_NO_FATAL_FAILURE(WaitServerEnd());
  server = Connect();
  ASSERT_TRUE(server);
  EXPECT_EQ(Pair(*server, 9), u"Japanese to English");
  EXPECT_EQ(Style(*server, 9, u"English to Japanese"), u"02");
  server.reset();
  ASSERT_NO_FATAL_FAILURE(WaitServerEnd());
}

using pellam::testing::ExportOrEmpty;

std::string Registration() {
  return ExportOrEmpty(u"HKCR\\P21InfoStore.IEInfoServer") +
         ExportOrEmpty(u"HKCR\\P21InfoStore.IEInfoServer.1") +
         ExportOrEmpty(u"HKCR\\CLSID\\{5EEA98C5-F194-4F88-A98E-C63D3DBCBF74}") +
         ExportOrEmpty(u"HKCR\\TypeLib\\{2655E658-C392-446C-91EB-27196B48FC68}");
}

TEST_F(InfoStoreProcessTest, RegistrationSwitchesWriteAndRemoveTheClassAndItsLibrary) {
  const std::string program = std::string(PELLAM_BIN_DIR) + "/P21IEInfoStore";
  const std::string registered = Registration();
  const std::string clsid = "{5EEA98C5-F194-4F88-A98E-C63D3DBCBF74}";
  const std::string title = "@=\"Pellam2020 IEInfoServer Class\"\n";
  EXPECT_EQ(ExportOrEmpty(u"HKCR\\P21InfoStore.IEInfoServer"),
            "Pellam Registry 1\n[HKEY_CLASSES_ROOT\\P21InfoStore.IEInfoServer]\n" + title +
                "[HKEY_CLASSES_ROOT\\P21InfoStore.IEInfoServer\\CLSID]\n@=\"" + clsid +
                "\"\n[HKEY_CLASSES_ROOT\\P21InfoStore.IEInfoServer\\CurVer]\n"
                "@=\"P21InfoStore.IEInfoServer.1\"\n");
  const std::string clsid_key =
      ExportOrEmpty(u"HKCR\\CLSID\\" + std::u16string(clsid.begin(), clsid.end()));
  for (const std::string& entry :
       std::vector<std::string>{"\\LocalServer32]\n@=\"" + program + "\"\n", "\\Programmable]\n",
                                "\\ProgID]\n@=\"P21InfoStore.IEInfoServer.1\"\n",
                                "\\TypeLib]\n@=\"{2655E658-C392-446C-91EB-27196B48FC68}\"\n",
                                "\\VersionIndependentProgID]\n@=\"P21InfoStore.IEInfoServer\"\n"}) {
    EXPECT_NE(clsid_key.find(entry), std::string::npos) << entry;
  }
  RunProgram(program + " /UnregServer");
  EXPECT_EQ(Registration(), "");
  RunProgram(program + " -regserver");
  EXPECT_EQ(Registration(), registered);
}

// What pellam-script prints for a script, with its errors.
std::string ScriptOutput(const std::filesystem::path& folder, const std::string& script) {
  const std::filesystem::path file = folder / "script.txt";
  std::ofstream(file) << script;
  std::string out;
  const std::string command =
      std::string(PELLAM_BIN_DIR) + "/pellam-script " + file.string() + " 2>&1";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, n);
    ::pclose(pipe);
  }
  return out;
}

TEST_F(InfoStoreProcessTest, AScriptSetsAndReadsThePairStylesAndTranslates) {
  {
    std::optional<RegKey> names =
        RegKey::Create(HKEY_CURRENT_USER,
                       u"Software\\Halvorn_Corp\\PellamV21\\CommonPreferences\\Translation Engine\\"
                       u"Pellam2020 E to J Translation Engine 17.0\\Name");
    ASSERT_TRUE(names);
    ASSERT_EQ(names->WriteString(u"01", u"Business"), ERROR_SUCCESS);
  }
  const std::string output =
      ScriptOutput(::testing::TempDir(),
                   "Set s = CreateObject(\"P21InfoStore.IEInfoServer\")\n"
                   "s.CurrentStyleName(1, \"English to Japanese\") = \"01\"\n"
                   "s.CurrentStyleName(2, \"Japanese to English\") = \"\"\n"
                   "Print s.CurrentEnginePair(1)\n"
                   "Print s.CurrentEnginePair(2)\n"
                   "Print s.CurrentStyleName(1, \"English to Japanese\")\n"
                   "Print s.CurrentStyleName(2, \"English to Japanese\")\n"
                   "Set h = GetInterface(s, \"{12A6FA1A-F3D1-4DE3-81F0-0D0793853155}\")\n"
                   "ids = h.GetPrefsNames(\"English to Japanese\")\n"
                   "Print ids\n"
                   "Print h.GetUIPrefsNames2(\"English to Japanese\", ids)\n"
                   "h.SetEnginePairAndPrefs \"English to Japanese\", \"01\"\n"
                   "Print h.SyncTranslate(\"a cat\")\n");
  // Two cookies' pairs and styles, the style ids and their names, then the
  // stand-in English to Japanese engine's translation.
  EXPECT_EQ(output,
            "English to Japanese\nJapanese to English\n01\n01\n\n01\n一般\nBusiness\na猫\n");
  ASSERT_NO_FATAL_FAILURE(WaitServerEnd());
}

// The saved image of a shared state with the pair, one style and no
// properties; `version` patched in, `keep` bytes kept (all when 0).
std::vector<BYTE> ImageOf(std::u16string source, std::u16string target,
                          std::map<std::u16string, std::u16string> styles, std::int32_t view_type,
                          std::uint32_t version = 300, std::size_t keep = 0) {
  tools::browser::AddinInfo info;
  info.source = std::move(source);
  info.target = std::move(target);
  info.styles = std::move(styles);
  info.view_type = view_type;
  ComPtr<IStream> stream;
  EXPECT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
  tools::browser::WriteAddinInfo(stream.Get(), info);
  std::vector<BYTE> bytes;
  EXPECT_EQ(ReadStreamBytes(stream.Get(), &bytes), S_OK);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(version >> (8 * i));
  if (version == 200) bytes.resize(bytes.size() - 4);  // no property count
  if (keep != 0) bytes.resize(keep);
  return bytes;
}

TEST_F(InfoStoreProcessTest, TheNextStartLoadsWhatWasSavedAsFarAsItIsWhole) {
  // Version, "Korean" and "Japanese" texts: the pair and nothing after it.
  constexpr std::size_t kThroughThePair = 4 + (4 + 12) + (4 + 16);
  const struct Case {
    const char* what;
    std::vector<BYTE> image;  // none: no value
    std::u16string pair;
    std::u16string style;  // of Japanese to English
    LONG view_type;
  } cases[] = {
      {"first start", {}, u"English to Japanese", u"", 1},
      {"whole", ImageOf(u"Japanese", u"English", {{u"Japanese to English", u"05"}}, 3),
       u"Japanese to English", u"05", 3},
      {"version 200", ImageOf(u"Japanese", u"English", {}, 2, 200), u"Japanese to English", u"", 2},
      {"pair no longer offered",
       ImageOf(u"Korean", u"Japanese", {{u"Japanese to English", u"05"}}, 3),
       u"English to Japanese", u"", 1},
      {"another version", ImageOf(u"Japanese", u"English", {}, 3, 7), u"English to Japanese", u"",
       1},
      {"cut after the pair", ImageOf(u"Korean", u"Japanese", {}, 3, 300, kThroughThePair + 2),
       u"Korean to Japanese", u"", 0},
      {"garbage", {0xFF, 0xFF, 0xFF}, u"English to Japanese", u"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::optional<RegKey> key = RegKey::Create(HKEY_CURRENT_USER, kSavedKey);
      ASSERT_TRUE(key);
      (void)key->DeleteValue(u"Information");
      if (!c.image.empty()) {
        ASSERT_EQ(key->WriteBinary(u"Information", c.image), ERROR_SUCCESS);
      }
    }
    ComPtr<IIEInfoServer3> server = Connect();
    ASSERT_TRUE(server);
    EXPECT_EQ(Pair(*server, 1), c.pair);
    EXPECT_EQ(Style(*server, 1, u"Japanese to English"), c.style);
    LONG view_type = -1;
    EXPECT_EQ(server->get_CurrentViewType(1, &view_type), S_OK);
    EXPECT_EQ(view_type, c.view_type);
    server.reset();
    ASSERT_NO_FATAL_FAILURE(WaitServerEnd());
    // The server ended and wrote the image again, as version 300.
    std::optional<RegKey> key = RegKey::Open(HKEY_CURRENT_USER, kSavedKey);
    ASSERT_TRUE(key);
    const std::optional<std::vector<BYTE>> saved = key->ReadBinary(u"Information");
    ASSERT_TRUE(saved);
    ASSERT_GE(saved->size(), 4u);
    EXPECT_EQ((*saved)[0] | ((*saved)[1] << 8), 300);
  }
}

// Tools of the tests: the table's entries start testdata/record-start,
// which notes each start in started.txt; the desktop's opener is
// testdata/bin/xdg-open (first on the path), which notes each file in
// opened.txt. Both land in the sandbox's home.
class ToolLaunchProcessTest : public InfoStoreProcessTest {
 protected:
  void SetUp() override {
    home_ = std::getenv("HOME");
    std::filesystem::remove(home_ / "started.txt");
    std::filesystem::remove(home_ / "opened.txt");
    const std::u16string recorder = ToUtf16(std::string(PELLAM_TEST_DATA_DIR) + "/record-start");
    // 0: an applet (the older applet stand-in has none: nothing starts);
    // 1: a program found running by its name (the older applet's);
    // 3: a program not running, by name; 7: AppType missing; 12 and 19: past
    // the server's twelve; 5: a window title nobody shows.
    WriteEntry(0, u"P21OlderApplet.Application", u"", 0);
    WriteEntry(1, recorder, u"P21OlderApplet", 2);
    WriteEntry(3, recorder, u"NobodyRuns", 2);
    WriteEntry(5, recorder, u"A Window Nobody Shows", 3);
    WriteEntry(7, recorder, u"NobodyRuns", std::nullopt);
    WriteEntry(12, recorder, u"NobodyRuns", 3);
    WriteEntry(19, recorder, u"NobodyRuns", 2);
  }
  static void WriteEntry(int number, const std::u16string& file, const std::u16string& app,
                         std::optional<DWORD> type) {
    char name[64];
    std::snprintf(name, sizeof name, "SOFTWARE\\Halvorn_Corp\\PellamV21\\HNToolsCall\\Command_%02d",
                  number);
    std::optional<RegKey> key = RegKey::Create(HKEY_LOCAL_MACHINE, ToUtf16(name));
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteString(u"FileInfo", file), ERROR_SUCCESS);
    ASSERT_EQ(key->WriteString(u"AppInfo", app), ERROR_SUCCESS);
    if (type) ASSERT_EQ(key->WriteDword(u"AppType", *type), ERROR_SUCCESS);
  }
  // The lines of a note file once it has `count` of them.
  std::vector<std::string> Lines(const std::string& file, std::size_t count) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    std::vector<std::string> lines;
    do {
      lines.clear();
      std::istringstream text(ReadFile(home_ / file));
      for (std::string line; std::getline(text, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < give_up);
    return lines;
  }
  std::filesystem::path home_;
};

TEST_F(ToolLaunchProcessTest, AScriptStartsTheToolsThroughEachRoad) {
  const std::filesystem::path help = home_ / "help";
  std::filesystem::create_directories(help);
  std::ofstream(help / "guide.html") << "<p>help</p>";
  std::ofstream(home_ / "grammar.html") << "<p>grammar</p>";
  RegKey::Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo")
      ->WriteString(u"HelpFiles", ToUtf16(help.string()));
  RegKey::Create(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp\\PellamV21\\EnglishGrammar")
      ->WriteString(u"Guide", ToUtf16((home_ / "grammar.html").string()));
  const std::string output = ScriptOutput(
      ::testing::TempDir(),
      "Set s = CreateObject(\"P21InfoStore.IEInfoServer\")\n"
      "Set a = CreateObject(\"P21TranslationAssistant.Application\")\n"
      "s.KickAppletCommand 0, \"P21TranslationAssistant.Application\", 0, \"a cat\", "
      "\"English to Japanese\", \"\"\n"
      "Print a.SourceText\n"
      "Print a.TranslatedText\n"
      "s.KickAppletCommand 0, \"P21TranslationAssistant.Application\", 1, \"猫\", "
      "\"Japanese to ChineseT\", \"\"\n"
      "Print a.TranslatedText\n"
      "Set o = CreateObject(\"P21OlderApplet.Application\")\n"
      "s.KickAppletCommand 0, \"P21OlderApplet.Application\", 4, \"older; text\", \"\", \"\"\n"
      "Print o.LastCommand\n"
      "s.KickAppletCommand 0, \"P21ToolsCallCOM.ZDToolsCOM\", 1, \"\", \"\", \"\"\n"
      "s.KickAppletCommand 0, \"P21ToolsCallCOM.ZDToolsCOM\", 7, \"\", \"\", \"\"\n"
      "s.KickAppletCommand 0, \"P21ToolsCallCOM.ZDToolsCOM\", 12, \"\", \"\", \"\"\n"
      "s.KickAppletCommand 0, \"P21EnglishGrammer.EnglishGrammer\", 0, \"\", \"\", \"\"\n"
      "s.KickHelpCommand 0, \"guide.html\"\n"
      "s.KickHelpCommand 0, \"../grammar.html\"\n"
      "a.Hide\n"
      "Print \"done\"\n");
  // The assistant translated the text through the helper, then looked the
  // word up; the older applet took its command through its own interface.
  EXPECT_EQ(output, "a cat\na猫\n猫 — 貓\n4:older; text\ndone\n");
  // Entry 1's program runs (by its name): started again, it comes forward.
  // Entries 7 (no AppType) and 12 (past the server's twelve) start nothing.
  EXPECT_EQ(Lines("started.txt", 1), std::vector<std::string>{"record-start"});
  // The grammar component's guide and the help file from the help folder
  // (the openers run side by side: in either order); a name with a folder
  // in it opens nothing.
  std::vector<std::string> opened = Lines("opened.txt", 2);
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{(home_ / "grammar.html").string(),
                                              (help / "guide.html").string()}));
  ASSERT_NO_FATAL_FAILURE(WaitServerEnd());
}

TEST_F(ToolLaunchProcessTest, OnlyTheSuitesToolsStart) {
  // A class whose server is any program of the machine.
  RegKey::Create(HKEY_CLASSES_ROOT, u"Outside.Shell\\CLSID")
      ->WriteString(u"", u"{0BADC0DE-0000-4000-8000-000000000001}");
  RegKey::Create(HKEY_CLASSES_ROOT, u"CLSID\\{0BADC0DE-0000-4000-8000-000000000001}\\LocalServer32")
      ->WriteString(u"", u"/bin/sh");
  ComPtr<IIEInfoServer3> server = Connect();
  ASSERT_TRUE(server);
  const struct {
    const char16_t* progid;
    LONG command;
    HRESULT expected;
  } cases[] = {
      {u"Outside.Shell", 0, S_FALSE},  // registered, but not one of the suite's
      {u"Not.Registered", 0, S_FALSE},
      {u"", 0, S_FALSE},
      {u"P21OlderApplet.Application", 2, S_OK},  // the suite's folder
      // An editor stand-in through its applet face, and the dictionary
      // look-up through the helper.
      {u"P21CommonPreferencesEditor.Application", 0, S_OK},
      {u"P21DictionaryBrowser.Application", 0, S_OK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server->KickAppletCommand(0, Bstr(c.progid).Get(), c.command, Bstr(u"x").Get(),
                                        nullptr, nullptr),
              c.expected)
        << ToUtf8(c.progid);
  }
  server.reset();
  ASSERT_NO_FATAL_FAILURE(WaitServerEnd());
  EXPECT_FALSE(std::filesystem::exists(home_ / "started.txt"));
  // The editor stays up for its user; it is told to close.
  EXPECT_EQ(ScriptOutput(::testing::TempDir(),
                         "Set e = CreateObject(\"P21CommonPreferencesEditor.Application\")\n"
                         "Print e.Quit()\n"),
            "0\n");
}

TEST_F(ToolLaunchProcessTest, TheToolLauncherRunsTableEntriesByHandAndForItsClients) {
  const std::string program = std::string(PELLAM_BIN_DIR) + "/P21ToolsCallCOM";
  const struct {
    const char* args;
    bool starts;
  } cases[] = {
      {"-Command_03", true},
      {"/command_19", true},  // any case; the launcher knows twenty
      {"/Command_20", false},
      {"-Command_07", false},    // no AppType
      {"/Command_03/x", false},  // not the whole argument
      {"", false},
  };
  std::size_t started = 0;
  for (const auto& c : cases) {
    RunProgram(program + " " + c.args);
    if (c.starts) ++started;
    // A start is noted by the time the next one's is: the last waits.
    EXPECT_EQ(Lines("started.txt", started).size(), started) << c.args;
  }
  // By ProgID: entry 12, which the server's own table road does not know;
  // entry 5 starts its program without looking for its window.
  const std::string output = ScriptOutput(::testing::TempDir(),
                                          "Set t = CreateObject(\"P21ToolsCallCOM.ZDToolsCOM\")\n"
                                          "t.Command 12, \"\", \"\"\n"
                                          "t.Command 5, \"\", \"\"\n"
                                          "t.Command -1, \"\", \"\"\n"
                                          "Print t.GetHwnd()\n"
                                          "Print \"done\"\n");
  EXPECT_EQ(output, "0\ndone\n");
  EXPECT_EQ(Lines("started.txt", started + 2).size(), started + 2);
}

}  // namespace
}  // namespace pellam
