// Starting the suite's tools in one process, with the desktop replaced by a
// recording one: the tool command table's entries as read from the
// registry, its roads (program by name, by title, nothing), which ProgIDs
// may start at all, the program road's arguments, and the help files and
// the busy window of the information server's commands.
#include "tools/browser/tool_launcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "interfaces/applet.h"
#include "interfaces/browser_tools.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "tools/browser/ie_info_server.h"
#include "tools/browser/tools_call_object.h"

namespace pellam::tools::browser {
namespace {

using Calls = std::vector<std::string>;

// A desktop that records what it is asked: "running NAME", "title T",
// "forward N", "start P ARG...", "open F", "pause MS".
struct RecordingDesktop {
  Calls calls;
  std::map<std::string, int> running_after;      // program: looks before it runs
  std::map<std::string, std::uint32_t> windows;  // title: window
  bool start_succeeds = true;

  ToolDesktop Desktop() {
    ToolDesktop desktop;
    desktop.program_running = [this](const std::string& program) {
      calls.push_back("running " + program);
      auto found = running_after.find(program);
      return found != running_after.end() && found->second-- <= 0;
    };
    desktop.window_by_title = [this](const std::string& title) {
      calls.push_back("title " + title);
      auto found = windows.find(title);
      return found == windows.end() ? 0u : found->second;
    };
    desktop.bring_forward = [this](std::uint32_t window) {
      calls.push_back("forward " + std::to_string(window));
    };
    desktop.start_program = [this](const std::string& program,
                                   const std::vector<std::string>& args) {
      std::string call = "start " + program;
      for (const std::string& arg : args) call += "|" + arg;
      calls.push_back(call);
      return start_succeeds;
    };
    desktop.open_file = [this](const std::string& file) {
      calls.push_back("open " + file);
      return true;
    };
    desktop.pause = [this](std::chrono::milliseconds length) {
      calls.push_back("pause " + std::to_string(length.count()));
    };
    return desktop;
  }
};

void WriteEntry(LONG number, std::optional<std::u16string> file, std::optional<std::u16string> app,
                std::optional<DWORD> type) {
  RegDeleteTree(HKEY_LOCAL_MACHINE, ToolCommandKey(number).c_str());
  std::optional<RegKey> key = RegKey::Create(HKEY_LOCAL_MACHINE, ToolCommandKey(number));
  ASSERT_TRUE(key);
  if (file) ASSERT_EQ(key->WriteString(u"FileInfo", *file), ERROR_SUCCESS);
  if (app) ASSERT_EQ(key->WriteString(u"AppInfo", *app), ERROR_SUCCESS);
  if (type) ASSERT_EQ(key->WriteDword(u"AppType", *type), ERROR_SUCCESS);
}

TEST(ToolCommandTableTest, AnEntryCountsOnlyWhole) {
  WriteEntry(1, u"/opt/tool", u"Tool", 2);
  WriteEntry(2, std::nullopt, u"Tool", 2);
  WriteEntry(3, u"/opt/tool", std::nullopt, 2);
  WriteEntry(4, u"/opt/tool", u"Tool", std::nullopt);
  WriteEntry(5, u"/opt/tool", u"Tool", 4);
  WriteEntry(6, std::u16string(260, u'x'), u"Tool", 2);
  WriteEntry(7, std::u16string(259, u'x'), u"Tool", 3);
  WriteEntry(12, u"/opt/tool", u"Tool", 2);
  {
    std::optional<RegKey> key = RegKey::Open(HKEY_LOCAL_MACHINE, ToolCommandKey(8), KEY_ALL_ACCESS);
    WriteEntry(8, u"/opt/tool", u"Tool", std::nullopt);
    key = RegKey::Open(HKEY_LOCAL_MACHINE, ToolCommandKey(8), KEY_ALL_ACCESS);
    ASSERT_EQ(key->WriteString(u"AppType", u"2"), ERROR_SUCCESS);
  }
  const struct {
    LONG number, entries;
    bool counts;
  } cases[] = {
      {1, 12, true},    // whole
      {2, 12, false},   // no FileInfo
      {3, 12, false},   // no AppInfo
      {4, 12, false},   // no AppType
      {5, 12, false},   // an AppType past 3
      {6, 12, false},   // FileInfo too long for its field
      {7, 12, true},    // just fits
      {8, 12, false},   // AppType as text
      {9, 12, false},   // no key
      {12, 12, false},  // past the server's twelve
      {12, 20, true},   // the tool launcher's twenty
      {-1, 20, false}, {20, 20, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadToolCommand(c.number, c.entries).has_value(), c.counts)
        << c.number << " of " << c.entries;
  }
  const std::optional<ToolCommand> whole = ReadToolCommand(1, 12);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->file_info, "/opt/tool");
  EXPECT_EQ(whole->app_info, "Tool");
  EXPECT_EQ(whole->app_type, ToolAppType::kProgramByName);
}

TEST(ToolCommandTableTest, RoadsOfTheProgramEntries) {
  WriteEntry(0, u"/opt/name", u"Named", 2);
  WriteEntry(1, u"/opt/title", u"Some Tool", 3);
  WriteEntry(2, u"/opt/companion", u"Pellam 2020 Translation Assistant", 3);
  WriteEntry(3, u"/opt/nothing", u"", 1);
  const struct {
    const char* what;
    LONG number;
    bool look;
    std::map<std::string, int> running_after;
    std::map<std::string, std::uint32_t> windows;
    bool start_succeeds;
    Calls expected;
  } cases[] = {
      {"running: started again, which hands over",
       0,
       true,
       {{"Named", 0}},
       {},
       true,
       {"running Named", "start /opt/name"}},
      {"not running: started, then looked for",
       0,
       true,
       {{"Named", 2}},
       {},
       true,
       {"running Named", "start /opt/name", "running Named", "pause 300", "running Named"}},
      {"the launcher program does not look",
       0,
       false,
       {},
       {},
       true,
       {"running Named", "start /opt/name"}},
      {"a program that cannot start is not looked for",
       0,
       true,
       {},
       {},
       false,
       {"running Named", "start /opt/name"}},
      {"a shown window is brought forward",
       1,
       true,
       {},
       {{"Some Tool", 7}},
       true,
       {"title Some Tool", "forward 7"}},
      {"the companion's older titles first",
       2,
       true,
       {},
       {{"Pellam 2019 Translation Assistant", 9}},
       true,
       {"title Pellam 2018 Translation Assistant", "title Pellam 2019 Translation Assistant",
        "forward 9"}},
      {"type 1 starts nothing", 3, true, {}, {}, true, {}},
      {"a number past the table", 12, true, {}, {}, true, {}},
  };
  for (const auto& c : cases) {
    RecordingDesktop desktop;
    desktop.running_after = c.running_after;
    desktop.windows = c.windows;
    desktop.start_succeeds = c.start_succeeds;
    ToolCommandTable(desktop.Desktop(), {12, c.look}).Run(c.number, u"", u"");
    EXPECT_EQ(desktop.calls, c.expected) << c.what;
  }
}

TEST(ToolCommandTableTest, AStartedProgramWhoseWindowNeverShowsCostsTenLooks) {
  WriteEntry(1, u"/opt/title", u"Some Tool", 3);
  RecordingDesktop desktop;
  ToolCommandTable(desktop.Desktop(), {12, true}).Run(1, u"", u"");
  ASSERT_EQ(desktop.calls.size(), 2u + 10u * 2u);
  EXPECT_EQ(desktop.calls[1], "start /opt/title");
  EXPECT_EQ(std::count(desktop.calls.begin(), desktop.calls.end(), "pause 300"), 10);
  EXPECT_EQ(std::count(desktop.calls.begin(), desktop.calls.end(), "forward 0"), 0);
}

class SuiteFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) / "suite";
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "SuiteTool") << "#!/bin/sh\n";
    Register(u"Suite.Tool", u"{11111111-2222-3333-4444-555555555501}",
             ToUtf16((folder_ / "SuiteTool").string()));
    Register(u"Outside.Tool", u"{11111111-2222-3333-4444-555555555502}", u"/bin/sh");
    Register(u"Quoted.Tool", u"{11111111-2222-3333-4444-555555555503}",
             u"\"" + ToUtf16((folder_ / "SuiteTool").string()) + u"\"");
    Register(u"Table.Tool", u"{11111111-2222-3333-4444-555555555504}", u"/bin/sh");
    WriteEntry(5, u"Table.Tool", u"", 0);
  }
  static void Register(std::u16string progid, std::u16string clsid, std::u16string server) {
    RegKey::Create(HKEY_CLASSES_ROOT, progid + u"\\CLSID")->WriteString(u"", clsid);
    RegKey::Create(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid + u"\\LocalServer32")
        ->WriteString(u"", server);
  }
  std::filesystem::path folder_;
};

TEST_F(SuiteFolder, OnlyTheSuitesToolsAndTheTablesAppletsMayStart) {
  RecordingDesktop desktop;
  ToolLauncher launcher(desktop.Desktop(), folder_);
  const struct {
    const char16_t* progid;
    bool allowed;
  } cases[] = {
      {u"Suite.Tool", true},     // its server lies in the suite's folder
      {u"Table.Tool", true},     // an applet entry of the tool command table
      {u"Outside.Tool", false},  // any other registered class
      {u"Quoted.Tool", false},   // its server file as written names no file
      {u"Missing.Tool", false},  // not registered
      {u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(launcher.IsSuiteApplet(c.progid), c.allowed) << ToUtf8(c.progid);
  EXPECT_FALSE(launcher.Kick({u"Outside.Tool", 0, u"text", u"", u""}));
  EXPECT_FALSE(launcher.Kick({u"Missing.Tool", 0, u"text", u"", u""}));
  EXPECT_EQ(desktop.calls, Calls{}) << "nothing of a refused tool starts";
}

TEST_F(SuiteFolder, AToolWithoutAppletIsStartedWithItsTextAsOneArgument) {
  RecordingDesktop desktop;
  ToolLauncher launcher(desktop.Desktop(), folder_);
  const std::u16string text = u"a \"b\"; rm -rf ~ $(c) `d` | e";
  EXPECT_TRUE(launcher.Kick({u"Suite.Tool", 3, text, u"", u""}));
  ASSERT_FALSE(desktop.calls.empty());
  EXPECT_EQ(desktop.calls.back(),
            "start " + (folder_ / "SuiteTool").string() + "|/reuse|/kw|" + ToUtf8(text));
}

TEST_F(SuiteFolder, TheToolsCallRoadRunsOnlyTheServersTwelveEntries) {
  WriteEntry(11, u"/opt/eleven", u"Eleven", 2);
  WriteEntry(12, u"/opt/twelve", u"Twelve", 2);
  RecordingDesktop desktop;
  desktop.running_after = {{"Eleven", 0}};
  ToolLauncher launcher(desktop.Desktop(), folder_);
  EXPECT_TRUE(launcher.Kick({u"P21ToolsCallCOM.ZDToolsCOM", 12, u"", u"", u""}));
  EXPECT_TRUE(launcher.Kick({u"P21ToolsCallCOM.ZDToolsCOM", -1, u"", u"", u""}));
  EXPECT_EQ(desktop.calls, Calls{});
  EXPECT_TRUE(launcher.Kick({u"P21ToolsCallCOM.ZDToolsCOM", 11, u"", u"", u""}));
  EXPECT_EQ(desktop.calls, (Calls{"running Eleven", "start /opt/eleven"}));
}

// The server's commands: the busy window for each applet command, help
// files by bare names only.
class ServerCommands : public SuiteFolder {
 protected:
  ComPtr<IEInfoServer> MakeServer(RecordingDesktop& desktop, int& busy_shown, int& busy_gone) {
    InfoServerServices services;
    services.desktop = desktop.Desktop();
    services.program_folder = folder_;
    services.show_busy = [&](LONG owner) {
      ++busy_shown;
      EXPECT_EQ(owner, 77);
      return std::shared_ptr<void>(nullptr, [&](void*) { ++busy_gone; });
    };
    return MakeComObject<IEInfoServer>(std::move(services));
  }
};

TEST_F(ServerCommands, TheBusyWindowComesAndGoesWithEveryAppletCommand) {
  RecordingDesktop desktop;
  int shown = 0, gone = 0;
  ComPtr<IEInfoServer> server = MakeServer(desktop, shown, gone);
  EXPECT_EQ(
      server->KickAppletCommand(77, Bstr(u"Outside.Tool").Get(), 0, nullptr, nullptr, nullptr),
      S_FALSE);
  EXPECT_EQ(server->KickAppletCommand(77, nullptr, 0, nullptr, nullptr, nullptr), S_FALSE);
  // No grammar component is registered here: nothing starts.
  EXPECT_EQ(server->KickAppletCommand(77, Bstr(u"P21EnglishGrammer.EnglishGrammer").Get(), 0,
                                      nullptr, nullptr, nullptr),
            S_FALSE);
  EXPECT_EQ(server->KickAppletCommand(77, Bstr(u"Suite.Tool").Get(), 2, Bstr(u"x").Get(), nullptr,
                                      nullptr),
            S_OK);
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(gone, 4);
}

TEST_F(ServerCommands, ABusyWindowThatCannotBeShownDoesNotStopTheTool) {
  RecordingDesktop desktop;
  InfoServerServices services;
  services.desktop = desktop.Desktop();
  services.program_folder = folder_;
  services.show_busy = [](LONG) -> std::shared_ptr<void> { throw std::runtime_error("no screen"); };
  ComPtr<IEInfoServer> server = MakeComObject<IEInfoServer>(std::move(services));
  EXPECT_EQ(server->KickAppletCommand(0, Bstr(u"Suite.Tool").Get(), 2, Bstr(u"x").Get(), nullptr,
                                      nullptr),
            S_OK);
  EXPECT_EQ(desktop.calls.back(), "start " + (folder_ / "SuiteTool").string() + "|/reuse|/kw|x");
}

TEST_F(ServerCommands, HelpOpensOnlyABareNameOfTheHelpFolderOrBesideTheProgram) {
  const std::filesystem::path help = std::filesystem::path(::testing::TempDir()) / "help";
  std::filesystem::create_directories(help);
  std::ofstream(help / "both.html") << "help";
  std::ofstream(help / "help_only.html") << "help";
  std::ofstream(folder_ / "both.html") << "program";
  std::ofstream(folder_ / "program_only.html") << "program";
  std::ofstream(std::filesystem::path(::testing::TempDir()) / "outside.html") << "outside";
  RegKey::Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo")
      ->WriteString(u"HelpFiles", ToUtf16(help.string()));
  const struct {
    const char16_t* name;
    std::string opened;  // empty: nothing
  } cases[] = {
      {u"both.html", (help / "both.html").string()},
      {u"help_only.html", (help / "help_only.html").string()},
      {u"program_only.html", (folder_ / "program_only.html").string()},
      {u"missing.html", ""},
      {u"../outside.html", ""},
      {u"..\\outside.html", ""},
      {u"sub/both.html", ""},
      {u"/etc/passwd", ""},
      {u"..", ""},
      {u".", ""},
      {u"", ""},
      {u"both.html\n", ""},
  };
  for (const auto& c : cases) {
    RecordingDesktop desktop;
    int shown = 0, gone = 0;
    ComPtr<IEInfoServer> server = MakeServer(desktop, shown, gone);
    EXPECT_EQ(server->KickHelpCommand(0, Bstr(c.name).Get()), S_OK);
    EXPECT_EQ(desktop.calls, c.opened.empty() ? Calls{} : Calls{"open " + c.opened})
        << ToUtf8(c.name);
  }
  RecordingDesktop desktop;
  int shown = 0, gone = 0;
  EXPECT_EQ(MakeServer(desktop, shown, gone)->KickHelpCommand(0, nullptr), S_OK);
  EXPECT_EQ(desktop.calls, Calls{});
}

}  // namespace
}  // namespace pellam::tools::browser

namespace pellam::tools::browser {
namespace {

using Log = std::vector<std::string>;

std::string Narrow(BSTR text) {
  return ToUtf8(BstrView(text));
}

// An applet with IPellamAppletInterface2 (or, `newer` false, only the
// first face) whose window shows after `polls_before_window` asks.
class FakeApplet final : public ComObject<FakeApplet, DispatchImpl<IPellamAppletInterface2>> {
 public:
  FakeApplet(Log& log, HRESULT answer, int polls_before_window)
      : log_(log), answer_(answer), polls_(polls_before_window) {}
  HRESULT Command(LONG n, BSTR text, BSTR pair) override {
    log_.push_back("Command " + std::to_string(n) + " " + Narrow(text) + " " + Narrow(pair));
    return answer_;
  }
  HRESULT CommandEx(LONG n, BSTR text, BSTR pair, BSTR style) override {
    log_.push_back("CommandEx " + std::to_string(n) + " " + Narrow(text) + " " + Narrow(pair) +
                   " " + Narrow(style));
    return answer_;
  }
  HRESULT GetHwnd(LONG* hwnd) override {
    log_.push_back("GetHwnd");
    *hwnd = polls_-- > 0 ? 0 : 42;
    return S_OK;
  }
  HRESULT Quit(LONG*) override { return E_NOTIMPL; }

 private:
  Log& log_;
  HRESULT answer_;
  int polls_;
};

// Only the first applet face.
class FakeFirstApplet final
    : public ComObject<FakeFirstApplet, DispatchImpl<IPellamAppletInterface>> {
 public:
  explicit FakeFirstApplet(Log& log) : log_(log) {}
  HRESULT Command(LONG n, BSTR text, BSTR pair) override {
    log_.push_back("Command " + std::to_string(n) + " " + Narrow(text) + " " + Narrow(pair));
    return S_OK;
  }
  HRESULT GetHwnd(LONG* hwnd) override {
    log_.push_back("GetHwnd");
    *hwnd = 0;
    return S_OK;
  }
  HRESULT Quit(LONG*) override { return E_NOTIMPL; }

 private:
  Log& log_;
};

class FakeOlder final
    : public ComObject<FakeOlder, DispatchImpl<IOlderApplet>, DispatchImpl<IOlderAppletWindow>> {
 public:
  FakeOlder(Log& log, HRESULT answer) : log_(log), answer_(answer) {}
  HRESULT get_Title(BSTR* title) override { return AnswerBstr(u"old", title); }
  HRESULT get_LastCommand(BSTR* text) override { return AnswerBstr(u"", text); }
  HRESULT Command(LONG n, BSTR text) override {
    log_.push_back("Older " + std::to_string(n) + " " + Narrow(text));
    return answer_;
  }
  HRESULT Show() override { return S_OK; }
  HRESULT Hide() override { return S_OK; }
  HRESULT get_Visible(LONG* v) override { return *v = 0, S_OK; }
  HRESULT put_Visible(LONG) override { return S_OK; }
  HRESULT GetHwnd(LONG* hwnd) override {
    log_.push_back("OlderHwnd");
    *hwnd = 9;
    return S_OK;
  }

 private:
  Log& log_;
  HRESULT answer_;
};

class FakeAssistant final : public ComObject<FakeAssistant, DispatchImpl<ITranslationAssistant>> {
 public:
  FakeAssistant(Log& log, LONG window) : log_(log), window_(window) {}
  HRESULT Translate(BSTR pair, BSTR style, BSTR text) override {
    log_.push_back("Translate " + Narrow(pair) + " " + Narrow(style) + " " + Narrow(text));
    return S_OK;
  }
  HRESULT Show() override { return S_OK; }
  HRESULT Hide() override { return S_OK; }
  HRESULT get_SourceText(BSTR* text) override { return AnswerBstr(u"", text); }
  HRESULT get_TranslatedText(BSTR* text) override { return AnswerBstr(u"", text); }
  HRESULT GetHwnd(LONG* hwnd) override {
    log_.push_back("AssistantHwnd");
    *hwnd = window_;
    return S_OK;
  }
  HRESULT Clear() override { return S_OK; }
  HRESULT LookUp(BSTR pair, BSTR style, BSTR text) override {
    log_.push_back("LookUp " + Narrow(pair) + " " + Narrow(style) + " " + Narrow(text));
    return S_OK;
  }

 private:
  Log& log_;
  LONG window_;
};

// Classes of this process, found through their ProgIDs as the launcher
// finds the suite's, their servers "in" the suite's folder.
class ToolRoads : public SuiteFolder {
 protected:
  void SetUp() override {
    SuiteFolder::SetUp();
    (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  }
  void TearDown() override {
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
  }
  template <typename Make>
  void Offer(const std::u16string& progid, std::string_view clsid_text, Make make) {
    const CLSID clsid = *ParseGuid(clsid_text);
    Register(progid, GuidToU16String(clsid), ToUtf16((folder_ / "SuiteTool").string()));
    auto factory =
        MakeComObject<ClassFactory>([make] { return ComPtr<IUnknown>(make()->Identity()); });
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(clsid, factory->Identity(), CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    cookies_.push_back(cookie);
  }
  ToolRequest Request(std::u16string progid, LONG command) {
    return {std::move(progid), command, u"text", u"English to Japanese", u"01"};
  }
  Log log_;
  RecordingDesktop desktop_;
  std::vector<DWORD> cookies_;
};

TEST_F(ToolRoads, AnAppletTakesTheCommandAndItsWindowIsBroughtForwardOnceShown) {
  Offer(u"Fake.Applet", "A0000000-0000-0000-0000-000000000001",
        [this] { return MakeComObject<FakeApplet>(log_, S_OK, 2); });
  ToolLauncher launcher(desktop_.Desktop(), folder_);
  EXPECT_TRUE(launcher.Kick(Request(u"Fake.Applet", 3)));
  EXPECT_EQ(log_,
            (Log{"CommandEx 3 text English to Japanese 01", "GetHwnd", "GetHwnd", "GetHwnd"}));
  EXPECT_EQ(desktop_.calls, (Calls{"pause 500", "pause 500", "pause 500", "forward 42"}));
}

TEST_F(ToolRoads, AWindowThatNeverShowsCostsTenPollsAndStillCountsAsStarted) {
  Offer(u"Fake.First", "A0000000-0000-0000-0000-000000000002",
        [this] { return MakeComObject<FakeFirstApplet>(log_); });
  ToolLauncher launcher(desktop_.Desktop(), folder_);
  EXPECT_TRUE(launcher.Kick(Request(u"Fake.First", 0)));
  ASSERT_EQ(log_.size(), 11u);
  EXPECT_EQ(log_.front(), "Command 0 text English to Japanese");
  EXPECT_EQ(std::count(desktop_.calls.begin(), desktop_.calls.end(), "pause 500"), 10);
  EXPECT_EQ(desktop_.calls.size(), 10u) << "nothing brought forward";
}

TEST_F(ToolRoads, AnAppletThatRefusesGoesOnToTheOlderInterfaceThenToItsProgram) {
  Offer(u"Fake.Refusing", "A0000000-0000-0000-0000-000000000003",
        [this] { return MakeComObject<FakeApplet>(log_, E_FAIL, 0); });
  ToolLauncher launcher(desktop_.Desktop(), folder_);
  EXPECT_TRUE(launcher.Kick(Request(u"Fake.Refusing", 1)));
  EXPECT_EQ(log_, (Log{"CommandEx 1 text English to Japanese 01"}));
  EXPECT_EQ(desktop_.calls,
            (Calls{"start " + (folder_ / "SuiteTool").string() + "|/reuse|/kw|text"}));
}

TEST_F(ToolRoads, AnOlderAppletTakesTheCommandThroughItsOwnInterface) {
  Offer(u"Fake.Older", "A0000000-0000-0000-0000-000000000004",
        [this] { return MakeComObject<FakeOlder>(log_, S_OK); });
  ToolLauncher launcher(desktop_.Desktop(), folder_);
  EXPECT_TRUE(launcher.Kick(Request(u"Fake.Older", 5)));
  EXPECT_EQ(log_, (Log{"Older 5 text", "OlderHwnd"}));
  EXPECT_EQ(desktop_.calls, (Calls{"pause 500", "forward 9"}));
}

TEST_F(ToolRoads, TheAssistantIsWaitedForBoundedAndHandedTheText) {
  const struct {
    LONG command;
    LONG window;
    Log expected_last;
    std::size_t polls;
  } cases[] = {
      {0, 5, {"Translate English to Japanese 01 text"}, 1},
      {1, 5, {"LookUp English to Japanese 01 text"}, 1},
      {2, 5, {"AssistantHwnd"}, 1},
      // A window that never shows: ten polls, then the text all the same.
      {0, 0, {"Translate English to Japanese 01 text"}, 10},
  };
  for (const auto& c : cases) {
    log_.clear();
    desktop_.calls.clear();
    const LONG window = c.window;
    Offer(u"P21TranslationAssistant.Application", "A0000000-0000-0000-0000-000000000005",
          [this, window] { return MakeComObject<FakeAssistant>(log_, window); });
    ToolLauncher launcher(desktop_.Desktop(), folder_);
    EXPECT_TRUE(launcher.Kick(Request(u"P21TranslationAssistant.Application", c.command)));
    EXPECT_EQ(static_cast<std::size_t>(std::count(log_.begin(), log_.end(), "AssistantHwnd")),
              c.polls);
    EXPECT_EQ(log_.back(), c.expected_last.back());
    EXPECT_EQ(std::count(desktop_.calls.begin(), desktop_.calls.end(), "pause 100"),
              static_cast<long>(c.polls));
    CoRevokeClassObject(cookies_.back());
    cookies_.pop_back();
  }
}

TEST_F(ToolRoads, WithoutAnAssistantOrHelperNothingStarts) {
  ToolLauncher launcher(desktop_.Desktop(), folder_);
  EXPECT_FALSE(launcher.Kick(Request(u"P21TranslationAssistant.Application", 0)));
  EXPECT_FALSE(launcher.Kick(Request(u"P21DictionaryBrowser.Application", 0)));
  EXPECT_EQ(desktop_.calls, Calls{});
}

class FakeHelper8 final : public ComObject<FakeHelper8, DispatchImpl<IXlateHelper8>> {
 public:
  explicit FakeHelper8(Log& log) : log_(log) { log_.push_back("made"); }
  HRESULT SyncTranslate(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetPrefsNames(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetEnginePairAndPrefs(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT LookupWords(BSTR, LONG, LONG, LONG, VARIANT*, VARIANT*, VARIANT*, LONG*) override {
    return E_NOTIMPL;
  }
  HRESULT GetUIPrefsNames2(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT LookupStringWithEngineAndPrefs(BSTR pair, BSTR style, BSTR text, LONG window, BSTR title,
                                         BSTR registry, LONG* supported) override {
    log_.push_back("Lookup " + Narrow(pair) + " " + Narrow(style) + " " + Narrow(text) + " " +
                   std::to_string(window) + " " + Narrow(title) + " " + Narrow(registry));
    *supported = 0;
    return E_FAIL;  // not examined
  }

 private:
  Log& log_;
};

TEST_F(ToolRoads, TheDictionaryBrowserRoadHandsTheTextToOneKeptHelper) {
  Offer(u"P21Helper.XlateHelper", "A0000000-0000-0000-0000-000000000006",
        [this] { return MakeComObject<FakeHelper8>(log_); });
  ToolLauncher launcher(desktop_.Desktop(), folder_);
  EXPECT_TRUE(launcher.Kick(Request(u"P21DictionaryBrowser.Application", 0)));
  EXPECT_TRUE(launcher.Kick(Request(u"P21DictionaryBrowser.Application", 7)));
  EXPECT_EQ(log_, (Log{"made", "Lookup English to Japanese 01 text 0 Pellam2020 Pellam2020",
                       "Lookup English to Japanese 01 text 0 Pellam2020 Pellam2020"}));
}

TEST(ToolsCallObjectTest, RunsTwentyEntriesWithoutLookingForStartedPrograms) {
  WriteEntry(3, u"/opt/three", u"NobodyRuns", 2);
  WriteEntry(19, u"/opt/nineteen", u"NobodyRuns", 3);
  WriteEntry(20, u"/opt/twenty", u"NobodyRuns", 2);
  RecordingDesktop desktop;
  auto object = MakeComObject<ToolsCallObject>(desktop.Desktop());
  ComPtr<IPellamAppletInterface> applet;
  ASSERT_EQ(object->QueryInterface(IID_IPellamAppletInterface,
                                   reinterpret_cast<void**>(applet.GetAddressOf())),
            S_OK);
  EXPECT_EQ(applet->Command(3, nullptr, nullptr), S_OK);
  EXPECT_EQ(applet->Command(19, nullptr, nullptr), S_OK);
  EXPECT_EQ(applet->Command(20, nullptr, nullptr), S_OK) << "S_OK whatever happened";
  EXPECT_EQ(applet->Command(-1, nullptr, nullptr), S_OK);
  EXPECT_EQ(desktop.calls, (Calls{"running NobodyRuns", "start /opt/three", "title NobodyRuns",
                                  "start /opt/nineteen"}));
  LONG window = 7;
  EXPECT_EQ(applet->GetHwnd(&window), S_OK);
  EXPECT_EQ(window, 0);
  EXPECT_EQ(applet->Quit(&window), E_NOTIMPL);
  ComPtr<ISupportErrorInfo> errors;
  ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo,
                                   reinterpret_cast<void**>(errors.GetAddressOf())),
            S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IHNToolsCOM), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IPellamAppletInterface), S_FALSE);
}

}  // namespace
}  // namespace pellam::tools::browser
