// The add-in manager from outside: registration as the registry shows it,
// its application object created by ProgID (the bus starts the program),
// the same through pellam-script, a second start while the first runs
// (its Command and "StartMenu" give the user control, so the program stays
// after its client lets go), help files opened only by a bare name, and the
// plain start with "Silence" removing every add-in setting.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "common/prefs/product_key.h"
#include "interfaces/addin_manager.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/reg_text.h"
#include "platform/sys/mutex.h"
#include "platform/sys/process.h"
#include "platform/sys/process_list.h"
#include "platform/testing/program_run.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

const std::string kProgram = std::string(PELLAM_BIN_DIR) + "/P21AddinManager";
constexpr char kClsid[] = "{66E8E9DE-A753-4CCB-A636-A13205E48B7C}";

std::string Export(const std::string& key) {
  try {
    return ExportRegText(std::u16string(key.begin(), key.end()));
  } catch (const RegTextError&) {
    return "";
  }
}

std::string Registration() {
  return Export("HKCR\\P21AddinManagerExe.Application.7") +
         Export("HKCR\\P21AddinManagerExe.Application") +
         Export(std::string("HKCR\\CLSID\\") + kClsid);
}

// Runs the program with `args` and gives its exit code (it must end).
DWORD RunProgram(const std::vector<std::string>& args) {
  Process program = Process::Start(kProgram, args);
  const auto code = program.Wait(120000);
  if (!code) program.Kill();
  return code.value_or(0xDEAD);
}

const std::filesystem::path kServiceFile =
    DBusServicesFolder() / "org.pellam.Server.P21AddinManager.service";

TEST(AddinManagerProgramTest, RegistrationWritesAndRemovesExactlyItsEntries) {
  ASSERT_EQ(RunProgram({"-RegServer"}), 0u);
  const std::string c = std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + kClsid;
  const std::string title = "@=\"Pellam2020 AddinManagerExe Class\"\n";
  const std::string expected =
      "Pellam Registry 1\n[HKEY_CLASSES_ROOT\\P21AddinManagerExe.Application.7]\n" + title +
      "[HKEY_CLASSES_ROOT\\P21AddinManagerExe.Application.7\\CLSID]\n@=\"" + kClsid + "\"\n" +
      "Pellam Registry 1\n[HKEY_CLASSES_ROOT\\P21AddinManagerExe.Application]\n" + title +
      "[HKEY_CLASSES_ROOT\\P21AddinManagerExe.Application\\CLSID]\n@=\"" + kClsid + "\"\n" +
      "[HKEY_CLASSES_ROOT\\P21AddinManagerExe.Application\\CurVer]\n"
      "@=\"P21AddinManagerExe.Application.7\"\n"
      "Pellam Registry 1\n" +
      c + "]\n" + title + c + "\\LocalServer32]\n@=\"" + kProgram + "\"\n" + c +
      "\\ProgID]\n@=\"P21AddinManagerExe.Application.7\"\n" + c +
      "\\VersionIndependentProgID]\n@=\"P21AddinManagerExe.Application\"\n";
  EXPECT_EQ(Registration(), expected);
  // Version 21.0, written in hexadecimal.
  EXPECT_NE(Export("HKCR\\TypeLib\\{F99E66C0-8456-42F6-BF05-0104580692D4}").find("\\15.0]"),
            std::string::npos);
  EXPECT_NE(Export("HKCR\\Interface\\{55AEF659-EFB8-45F5-BA46-945A046AF3ED}"), "");
  EXPECT_TRUE(std::filesystem::exists(kServiceFile));
  ASSERT_EQ(RunProgram({"/regserver"}), 0u);
  EXPECT_EQ(Registration(), expected) << "registering twice leaves one set";

  // Only a whole argument is a switch.
  ASSERT_EQ(RunProgram({"/UNREGSERVER"}), 0u);
  EXPECT_EQ(Registration(), "");
  EXPECT_EQ(Export("HKCR\\TypeLib\\{F99E66C0-8456-42F6-BF05-0104580692D4}"), "");
  EXPECT_FALSE(std::filesystem::exists(kServiceFile));
  // Not a switch: a plain start, which (silenced) only clears the add-in
  // settings.
  ASSERT_EQ(RunProgram({"/tmp/x-RegServer", "-Silence"}), 0u);
  EXPECT_EQ(Registration(), "");
}

class AddinManagerServedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterAddinManagerIdl();
    // An earlier test's instance may still be ending; until it has, a
    // registration switch would reach it instead.
    WaitForTheProgramToEnd();
    ASSERT_EQ(RunProgram({"-RegServer"}), 0u);
    auto files = RegKey::Create(
        HKEY_LOCAL_MACHINE, u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\AddinManager\\FileInformation");
    ASSERT_EQ(files->WriteString(u"AddinFolder", u"/opt/pellam/addins"), ERROR_SUCCESS);
    auto product =
        RegKey::Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\ProductInfo");
    ASSERT_EQ(product->WriteString(u"UserPathRoot", u"Halvorn\\Pellam2020\\"), ERROR_SUCCESS);
  }
  void TearDown() override { CoUninitialize(); }

  // The running program holds its mutex until it ends.
  static void WaitForTheProgramToEnd() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (IsNamedMutexHeldElsewhere(u"P21AddinManager")) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the program does not end";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // True when the program still runs `within` after its last client let go
  // (the user has control of it).
  static bool StaysRunning(std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      if (!IsNamedMutexHeldElsewhere(u"P21AddinManager")) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // Ends the running program of this build (it has no Quit): SIGTERM.
  static void EndTheProgram() {
    for (const RunningProcess& p : ListProcesses().value_or(std::vector<RunningProcess>{})) {
      if (p.program == kProgram) ::kill(p.pid, SIGTERM);
    }
    WaitForTheProgramToEnd();
  }

  ComPtr<IHnxAddinManager> Create() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"P21AddinManagerExe.Application", &clsid), S_OK);
    ComPtr<IHnxAddinManager> manager;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IHnxAddinManager,
                               reinterpret_cast<void**>(manager.GetAddressOf())),
              S_OK);
    return manager;
  }

  // The helper's folder the program makes under the sandboxed home.
  const std::filesystem::path helper_ =
      ShellFolderPath(ShellFolder::kAppData) / "Halvorn" / "Pellam2020" / "P21TaroHelper";
};

TEST_F(AddinManagerServedTest, TheApplicationObjectAnswersOverTheBus) {
  ComPtr<IHnxAddinManager> manager = Create();
  ASSERT_TRUE(manager);
  Bstr folder;
  ASSERT_EQ(manager->GetAddinFolder(folder.Receive()), S_OK);
  EXPECT_EQ(folder.view(), u"/opt/pellam/addins/");
  Bstr local;
  ASSERT_EQ(manager->GetLocalFolder(local.Receive()), S_OK);
  EXPECT_EQ(std::filesystem::path(std::u16string(local.view())), helper_.string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(helper_));
  LONG hwnd = -1;
  EXPECT_EQ(manager->GetHwnd(&hwnd), S_OK);
  EXPECT_EQ(hwnd, 0);
  LONG result = 0;
  EXPECT_EQ(manager->Quit(&result), E_NOTIMPL);

  // Without the key: an empty folder, and help opens nothing.
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE,
                          u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\AddinManager\\FileInformation"),
            ERROR_SUCCESS);
  ASSERT_EQ(manager->GetAddinFolder(folder.Receive()), S_OK);
  EXPECT_EQ(folder.view(), u"");
  Bstr help(u"P21Word.chm");
  EXPECT_EQ(manager->ShowAddinHelp(help.Get()), S_OK);

  // Help files only by a bare name: no separator, no "." or "..".
  for (const char16_t* bad : {u"../secret.chm", u"sub/P21Word.chm", u"sub\\P21Word.chm", u"..",
                              u".", u"/etc/passwd", u""}) {
    Bstr name(bad);
    EXPECT_EQ(manager->ShowAddinHelp(name.Get()), E_INVALIDARG) << ToUtf8(bad);
  }

  // The last client lets go: the program ends.
  manager.reset();
  WaitForTheProgramToEnd();
}

TEST_F(AddinManagerServedTest, CommandAndASecondStartMenuGiveTheUserControl) {
  struct Case {
    const char* name;
    bool by_command;  // else a second start with "-StartMenu"
  } cases[] = {{"a second start", false}, {"Command", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IHnxAddinManager> manager = Create();
    ASSERT_TRUE(manager);
    if (c.by_command) {
      EXPECT_EQ(manager->Command(0, nullptr, nullptr), S_OK);
    } else {
      EXPECT_EQ(RunProgram({"-StartMenu"}), 0u);
    }
    manager.reset();
    EXPECT_TRUE(StaysRunning(std::chrono::seconds(2))) << "the window keeps the program";
    EndTheProgram();
  }
}

TEST_F(AddinManagerServedTest, ASecondStartEndsWhileTheFirstRuns) {
  ComPtr<IHnxAddinManager> manager = Create();
  ASSERT_TRUE(manager);
  // The running instance is reached and the second start ends, whatever
  // its switches: a registration switch registers nothing, and says so.
  ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, u"P21AddinManagerExe.Application.7"), ERROR_SUCCESS);
  struct Case {
    std::vector<std::string> args;
    DWORD status;
  } cases[] = {{{}, 0},
               {{"-StartMenu"}, 0},
               {{"-Embedding"}, 0},
               {{"-RegServer"}, 1},
               {{"/UnregServer"}, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunProgram(c.args), c.status) << (c.args.empty() ? "" : c.args[0]);
  }
  EXPECT_EQ(Export("HKCR\\P21AddinManagerExe.Application.7"), "");
  LONG hwnd = -1;
  EXPECT_EQ(manager->GetHwnd(&hwnd), S_OK) << "the first still serves";
  // Its window came forward: the user has control of it now.
  EndTheProgram();
}

TEST_F(AddinManagerServedTest, ThroughTheScriptHost) {
  const std::filesystem::path script = std::filesystem::path(::testing::TempDir()) / "addin.vbs";
  std::ofstream(script) << "Set m = CreateObject(\"P21AddinManagerExe.Application\")\n"
                           "Print m.GetAddinFolder()\n"
                           "Print m.GetLocalFolder()\n"
                           "m.Command 0, \"\", \"\"\n"
                           "Print m.GetHwnd()\n";
  EXPECT_EQ(
      pellam::testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/pellam-script " + script.string())
          .out,
      "/opt/pellam/addins/\n" + helper_.string() + "/\n0\n");
  EXPECT_TRUE(StaysRunning(std::chrono::seconds(2))) << "Command brought the window forward";
  EndTheProgram();
}

// What `pellam-reg export` writes for a key ("" when it fails).
std::string ExportWithTool(const std::string& key) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "export.reg";
  std::filesystem::remove(file);
  const auto run = pellam::testing::RunProgram(std::string(PELLAM_BIN_DIR) +
                                               "/pellam-reg export '" + key + "' " + file.string());
  if (run.status != 0) return "";
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void SetValue(HKEY root, const std::u16string& key, const std::u16string& name,
              const std::u16string& value) {
  auto k = RegKey::Create(root, key);
  ASSERT_TRUE(k);
  ASSERT_EQ(k->WriteString(name, value), ERROR_SUCCESS);
}

TEST(AddinManagerPlainStartTest, SilenceRemovesEveryAddinSettingAndExitsZero) {
  const std::u16string config = u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\AddinManager";
  const std::u16string installed = u"Software\\" PELLAM_PRODUCT_PATH "\\AddinManager\\Installed";
  const std::u16string menu = u"Software\\Microsoft\\Internet Explorer\\MenuExt";
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "silence";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "addins");
  std::filesystem::create_directories(root / "acrobat" / "plug_ins");
  std::ofstream(root / "acrobat" / "ACROBAT.EXE") << "program";
  std::ofstream(root / "acrobat" / "plug_ins" / "P21Acro.api") << "plug-in";
  std::ofstream(root / "P21Macro.dotm") << "macro";
  // The browser entries, Acrobat with its plug-in, Ichitaro with the add-in
  // installed, a copied Word macro file.
  SetValue(HKEY_LOCAL_MACHINE, config + u"\\FileInformation", u"AddinFolder",
           ToUtf16((root / "addins").string()));
  SetValue(HKEY_LOCAL_MACHINE, config + u"\\FileInformation", u"AdobeAcrobatApi", u"P21Acro.api");
  SetValue(HKEY_LOCAL_MACHINE, config + u"\\FileInformation", u"Taro", u"P21Taro.tax");
  SetValue(HKEY_LOCAL_MACHINE, config + u"\\ProgIDInformation", u"Taro30ProgID",
           u"JXW.Application.30");
  SetValue(HKEY_LOCAL_MACHINE, u"Software\\Classes\\JXW.Application.30\\CLSID", u"",
           u"{0000ADD1-0000-4000-8000-000000000030}");
  SetValue(HKEY_LOCAL_MACHINE,
           u"Software\\Classes\\CLSID\\{0000ADD1-0000-4000-8000-000000000030}\\LocalServer32", u"",
           ToUtf16(kProgram));
  SetValue(HKEY_LOCAL_MACHINE, config + u"\\IEContextMenu", u"Value00", u"/web/t1.htm");
  SetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Adobe\\Adobe Acrobat\\DC\\InstallPath", u"",
           ToUtf16((root / "acrobat").string()));
  SetValue(HKEY_CURRENT_USER, menu + u"\\ペラム2020 (&1) ページ翻訳（訳文のみ）", u"",
           u"/web/t1.htm");
  SetValue(HKEY_CURRENT_USER, menu + u"\\ペラム2020 (&3) ページ翻訳（ヘッダ・リンクタグのみ）", u"",
           u"/web/t3.htm");
  auto taro = RegKey::Create(HKEY_CURRENT_USER,
                             u"Software\\" PELLAM_PRODUCT_PATH "\\AddinManager\\IchiTaro");
  ASSERT_EQ(taro->WriteDword(u"Installed", 1), ERROR_SUCCESS);
  auto profile = RegKey::Create(HKEY_CURRENT_USER, installed);
  ASSERT_EQ(profile->WriteDword(u"AdobeAcrobat", 1), ERROR_SUCCESS);
  ASSERT_EQ(profile->WriteDword(u"Taro", 30), ERROR_SUCCESS);
  ASSERT_EQ(profile->WriteString(u"WordMacroFile", ToUtf16((root / "P21Macro.dotm").string())),
            ERROR_SUCCESS);

  const std::string machine = ExportWithTool("HKLM\\SOFTWARE");
  struct Case {
    std::string key;
    std::string after;
  } cases[] = {
      {"HKCU\\Software\\Microsoft\\Internet Explorer\\MenuExt",
       "Pellam Registry 1\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\MenuExt]\n"},
      {"HKCU\\Software\\Halvorn_Corp\\PellamV21\\AddinManager\\Installed",
       "Pellam Registry 1\n[HKEY_CURRENT_USER\\Software\\Halvorn_Corp\\PellamV21\\AddinManager\\"
       "Installed]\n\"Taro\"=dword:00000000\n\"AdobeAcrobat\"=dword:00000000\n"
       "\"WordMacroFile\"=\"\"\n"},
      {"HKCU\\Software\\Halvorn_Corp\\PellamV21\\AddinManager\\IchiTaro",
       "Pellam Registry 1\n[HKEY_CURRENT_USER\\Software\\Halvorn_Corp\\PellamV21\\AddinManager\\"
       "IchiTaro]\n\"Installed\"=dword:00000001\n"},  // the add-in's own value
  };
  ASSERT_EQ(RunProgram({"-Silence"}), 0u);
  // Values keep no fixed order in an export: compared as sorted lines.
  const auto lines = [](const std::string& text) {
    std::vector<std::string> sorted;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) sorted.push_back(line);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  };
  for (const Case& c : cases) EXPECT_EQ(lines(ExportWithTool(c.key)), lines(c.after)) << c.key;
  EXPECT_EQ(ExportWithTool("HKLM\\SOFTWARE"), machine) << "nothing machine-wide changes";
  EXPECT_FALSE(std::filesystem::exists(root / "acrobat" / "plug_ins" / "P21Acro.api"));
  EXPECT_FALSE(std::filesystem::exists(root / "P21Macro.dotm"));
}

}  // namespace
}  // namespace pellam
