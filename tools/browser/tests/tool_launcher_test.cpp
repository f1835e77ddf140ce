// Starting the suite's tools in one process, with the desktop replaced by a
// recording one: the tool command table's entries as read from the
// registry, its roads (program by name, by title, nothing), which ProgIDs
// may start at all, the program road's arguments, and the help files and
// the busy window of the information server's commands.
#include "tools/browser/tool_launcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/com/bstr.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "tools/browser/ie_info_server.h"

namespace pellam::tools::browser {
namespace {

using Calls = std::vector<std::string>;

// A desktop that records what it is asked: "running NAME", "title T",
// "forward N", "start P ARG...", "open F", "pause MS".
struct RecordingDesktop {
  Calls calls;
  std::map<std::string, int> running_after;  // program: looks before it runs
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
    desktop.start_program = [this](const std::string& program, const std::vector<std::string>& args) {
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
      {-1, 20, false},
      {20, 20, false},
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
      {"running: started again, which hands over", 0, true, {{"Named", 0}}, {}, true,
       {"running Named", "start /opt/name"}},
      {"not running: started, then looked for", 0, true, {{"Named", 2}}, {}, true,
       {"running Named", "start /opt/name", "running Named", "pause 300", "running Named"}},
      {"the launcher program does not look", 0, false, {}, {}, true,
       {"running Named", "start /opt/name"}},
      {"a program that cannot start is not looked for", 0, true, {}, {}, false,
       {"running Named", "start /opt/name"}},
      {"a shown window is brought forward", 1, true, {}, {{"Some Tool", 7}}, true,
       {"title Some Tool", "forward 7"}},
      {"the companion's older titles first", 2, true, {},
       {{"Pellam 2019 Translation Assistant", 9}}, true,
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
  for (const auto& c : cases) EXPECT_EQ(launcher.IsSuiteApplet(c.progid), c.allowed) << ToUtf8(c.progid);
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
  EXPECT_EQ(server->KickAppletCommand(77, Bstr(u"Outside.Tool").Get(), 0, nullptr, nullptr, nullptr),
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
