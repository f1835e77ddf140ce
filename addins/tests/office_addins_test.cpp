// Registering and removing the Office add-ins through the real stand-in
// helpers: the COM add-in servers, the add-in remover (activated over the
// bus), the VSTO setup and installer, the 64-bit agent and running hosts.
#include "addins/office_addins.h"

#include <gtest/gtest.h>

#include <fstream>

#include "addins/host_probes.h"
#include "addins/tests/addin_fixture.h"
#include "interfaces/office_addin_remover.h"
#include "platform/com/co_runtime.h"
#include "platform/sys/process.h"

namespace pellam::addins {
namespace {

using namespace testing;

// The root is part of this path because Export takes it that way; SetDword and SetString take the
// root as a separate argument, so they spell out the rest.
constexpr char kInstalled[] =
    "HKEY_CURRENT_USER\\Software\\Halvorn_Corp\\PellamV21\\AddinManager\\Installed";

// Fixture that lays out a small machine: folders for the product, the add-in servers, the common
// files and the host programs, with registry values pointing at them. A test first describes its
// hosts with the helpers, then calls Document(), because the configuration is settled when the
// document is made, and then runs OfficeAddins over it. Results are read back as registry exports,
// host states and recorded messages.
class OfficeAddinsTest : public AddinTest {
 protected:
  // The base set-up comes first, since the values written here go into the registry it prepares.
  // COM must be initialised and the remover's interface registered before a document can activate
  // the remover. Each run of this is paired with one TearDown, which keeps the COM initialisation
  // count balanced.
  void SetUp() override {
    AddinTest::SetUp();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterOfficeAddinRemoverIdl();
    CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvorn_Corp\\PellamV21");
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo", "InstallFolder",
              install_.string());
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "AddinFolder", addins_.string());
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir",
              common_.string());
  }
  void TearDown() override { CoUninitialize(); }

  // A VSTO host: its ProgID names a class.
  void VstoHost(const std::string& app, int version) {
    // Version 15 with "Word" writes Word2013ProgID = Word.Application.15. Versions other than 16
    // and 15 are filed under 2010, so 14 is the remaining one to pass. The server path need not
    // exist, as a registered class makes such a host present.
    const std::string progid = app + ".Application." + std::to_string(version);
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("ProgIDInformation"),
              app +
                  std::to_string(version == 16   ? 2016
                                 : version == 15 ? 2013
                                                 : 2010) +
                  "ProgID",
              progid);
    RegisterProgId(progid, "/nowhere");
  }
  void VstoPrograms(const std::string& app) {
    // The folder and the package carry 2010 in their names for every version, so a Word 2013 host
    // is also served from Word2010. Registering runs setup.exe; removing runs VSTOInstaller.exe
    // from the common files and needs the .vsto package.
    const auto folder = install_ / "DotNETModules" / "x86" / (app + "2010");
    CopyStandin(folder / "setup.exe");
    std::ofstream(folder / ("P21" + app + "2010AddIn.vsto")) << "<package/>";
    CopyStandin(common_ / "Microsoft Shared" / "VSTO" / "10.0" / "VSTOInstaller.exe");
  }
  // An Office 2003 host whose add-in server file is `addin` (the stand-in
  // when empty).
  void Office2003(const std::string& app, const std::string& exe) {
    // This sets up the host only. The add-in's file name is configured but the file is not created
    // in addins_, so a test copies it there itself, or leaves it out to see the failure.
    const std::string progids = ConfigKey("ProgIDInformation");
    SetString(HKEY_LOCAL_MACHINE, progids, app + "2003ProgID", app + ".Application.11");
    SetString(HKEY_LOCAL_MACHINE, progids, app + "2003AddinProgID", "P21" + app + "Addin.Connect");
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), app + "2003",
              "P21" + app + "Addin");
    const auto host = hosts_ / exe;
    CopyStandin(host);
    RegisterProgId(app + ".Application.11", host.string());
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\11.0\\" + app + "\\InstallRoot");
  }
  // Each call destroys the previous document, so a reference to it, or an OfficeAddins made over
  // it, must not be used afterwards. Whatever the document takes in when it is made, limits_
  // included, has to be set before the call.
  AddinDocument& Document() {
    document_.reset();
    document_.emplace(AddinDocumentOptions{PELLAM_BIN_DIR, false, Recorder(), limits_});
    return *document_;
  }
  // The ids keep the order in which the messages came, so comparing the whole list also proves
  // that no others were shown.
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const AddinMessage& m : messages_) ids.push_back(m.id);
    return ids;
  }

  std::filesystem::path install_ = FreshFolder("install");
  std::filesystem::path addins_ = FreshFolder("addins");
  std::filesystem::path common_ = FreshFolder("common");
  std::filesystem::path hosts_ = FreshFolder("hostprograms");
  RunLimits limits_;
  std::optional<AddinDocument> document_;
};

TEST_F(OfficeAddinsTest, Word2003RegisteredAndRemovedThroughItsServerAndTheRemover) {
  Office2003("Word", "WINWORD.EXE");
  CopyStandin(addins_ / "P21WordAddin");
  VstoHost("Excel", 15);  // an Office 2007 or later host: the remover is made
  OfficeAddins office(Document());
  // The later check of AddinsRemoved depends on the remover, so the test stops here when there is
  // none.
  ASSERT_NE(document_->remover(), nullptr);
  // Only the presence bit: the server file is in place, but the add-in is neither announced nor
  // recorded yet.
  EXPECT_EQ(document_->state().EntryState(25), 1);

  // One call runs the add-in server so that it registers its class, announces the add-in under
  // Word\Addins, and records it both for the machine and for the user. The exports below check
  // each of these, and the state goes from 1 to 7.
  EXPECT_EQ(office.RegisterApp(OfficeApp::kWord), 1);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(FindProgIdServer("P21WordAddin.Connect"), (addins_ / "P21WordAddin").string())
      << "the add-in server registered itself";
  const std::string announced =
      "Pellam Registry 1\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Word\\Addins]\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Word\\Addins\\P21WordAddin.Connect]\n"
      "\"CommandLineSafe\"=dword:00000000\n"
      "\"LoadBehavior\"=dword:00000003\n"
      "\"Description\"=\"ペラム2020 for Word\"\n"
      "\"FriendlyName\"=\"ペラム2020 for Word\"\n";
  // An export names the key it starts from before its subkeys. The header is therefore cut off the
  // expected text and put back in front of the extra line for the Word key.
  EXPECT_EQ(Export("HKCU\\Software\\Microsoft\\Office\\Word"),
            "Pellam Registry 1\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Word]\n" +
                announced.substr(std::string("Pellam Registry 1\n").size()));
  EXPECT_EQ(Export(std::string("HKLM\\") + ConfigKey("OfficeInformation")),
            "Pellam Registry 1\n[HKEY_LOCAL_MACHINE\\" + ConfigKey("OfficeInformation") +
                "]\n\"Word\"=dword:00000001\n");
  EXPECT_EQ(Export(kInstalled),
            std::string("Pellam Registry 1\n[") + kInstalled + "]\n\"Word2003\"=dword:00000001\n");
  EXPECT_EQ(document_->state().EntryState(25), 7);

  // Registered already: nothing changes.
  const std::string before = Export("HKCU\\Software\\Microsoft") + Export(kInstalled);
  EXPECT_EQ(office.RegisterOfficeAddin(25), 1);
  EXPECT_EQ(Export("HKCU\\Software\\Microsoft") + Export(kInstalled), before);

  EXPECT_EQ(office.RemoveApp(OfficeApp::kWord), 1);
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Office\\Word\\Addins\\P21WordAddin.Connect"));
  EXPECT_EQ(Export("HKCU\\Software\\Microsoft\\Office\\Word\\AddinsRemoved"),
            "Pellam Registry 1\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Word\\"
            "AddinsRemoved]\n\"P21WordAddin.Connect\"=dword:00000005\n")
      << "the remover was called with the wait time and the add-in's ProgID";
  // Removing clears the record of every Word version, not just that of the one removed. Word2003
  // comes first because the value existed already and keeps its place; the others are added in the
  // order they are written.
  std::string zeros = std::string("Pellam Registry 1\n[") + kInstalled + "]\n";
  for (const char* v : {"Word2003", "Word2019", "Word2016", "Word2013", "Word2010", "Word2007",
                        "Word2002", "Word2000"}) {
    zeros += std::string("\"") + v + "\"=dword:00000000\n";
  }
  EXPECT_EQ(Export(kInstalled), zeros);
  EXPECT_TRUE(IsProgIdServerPresent("P21WordAddin.Connect"))
      << "the command's removal leaves the server registered";
}

TEST_F(OfficeAddinsTest, WithOfficeCallOffTheRemoverIsNotCalled) {
  Office2003("Excel", "EXCEL.EXE");
  CopyStandin(addins_ / "P21ExcelAddin");
  // The Word host meets the condition under which the first test gets a remover, so the missing
  // AddinsRemoved key below is due to OfficeCall being 0. The add-in's own key has to go all the
  // same.
  VstoHost("Word", 15);
  SetDword(HKEY_LOCAL_MACHINE, ConfigKey("OfficeInformation"), "OfficeCall", 0);
  OfficeAddins office(Document());
  ASSERT_EQ(office.RegisterApp(OfficeApp::kExcel), 1);
  EXPECT_EQ(office.RemoveApp(OfficeApp::kExcel), 1);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Office\\Excel\\Addins\\P21ExcelAddin.Connect"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\Excel\\AddinsRemoved"));
}

TEST_F(OfficeAddinsTest, AFailingOrMissingAddinServerIsReportedAndChangesNothing) {
  // The missing file has to come first: addins_ is created once for the whole test, so a script
  // written for one case would still be there for the next.
  struct Case {
    int exit_code;  // -1: no file at all
    int message;
  } cases[] = {{-1, 20008}, {3, 20009}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit_code);
    // googletest has already called SetUp once. Each turn adds a pair of its own, ended by the
    // TearDown at the bottom of the loop, so the calls stay balanced.
    SetUp();
    Office2003("Word", "WINWORD.EXE");
    if (c.exit_code >= 0) WriteExitScript(addins_ / "P21WordAddin", c.exit_code);
    // Messages are cleared so that the list compared below holds those of this case alone.
    messages_.clear();
    OfficeAddins office(Document());
    EXPECT_EQ(office.RegisterApp(OfficeApp::kWord), 0);
    EXPECT_EQ(MessageIds(), std::vector<int>{c.message});
    if (c.exit_code < 0) {
      // 2 is the Windows code for a file that was not found.
      EXPECT_NE(messages_[0].text.find("status = 00000002"), std::string::npos);
    }
    // An empty export means the key is not there at all: after a failed server neither the
    // announcement nor the records may be left half written.
    EXPECT_EQ(Export("HKCU\\Software\\Microsoft"), "");
    EXPECT_EQ(Export(std::string("HKLM\\") + ConfigKey("OfficeInformation")), "");
    EXPECT_EQ(Export(kInstalled), "");
    TearDown();
  }
}

TEST_F(OfficeAddinsTest, Word2013InstalledBySetupAndUninstalledByTheInstaller) {
  VstoHost("Word", 15);
  VstoPrograms("Word");
  OfficeAddins office(Document());
  // Index 0 is Word. The version is checked first because the entry number used below, 13, is the
  // one for Word 2013.
  ASSERT_EQ(document_->config().office_versions[0], 2013);
  EXPECT_EQ(document_->state().EntryState(13), 5);

  EXPECT_EQ(office.RegisterApp(OfficeApp::kWord), 1);
  EXPECT_TRUE(messages_.empty());
  const std::string key = "HKCU\\Software\\Microsoft\\Office\\Word\\Addins\\P21Word2010AddIn";
  // LoadBehavior 3 comes from the setup program, and it is what lifts the state from 5 to 7.
  EXPECT_NE(Export(key).find("\"LoadBehavior\"=dword:00000003"), std::string::npos);
  EXPECT_EQ(document_->state().EntryState(13), 7);
  EXPECT_EQ(office.RegisterApp(OfficeApp::kWord), 1) << "registered: nothing to do";

  // The record is set to 1 by hand so that the 0 read after the removal is a real change. Word2000
  // was never set, and the default of -1 proves that the removal wrote its 0 too.
  SetDword(HKEY_CURRENT_USER, "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\Installed",
           "Word2013", 1);
  EXPECT_EQ(office.RemoveApp(OfficeApp::kWord), 1);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Export(key), "");
  EXPECT_EQ(document_->profile().ReadInt("Word2013", -1), 0);
  EXPECT_EQ(document_->profile().ReadInt("Word2000", -1), 0);
  // Only the add-in's own key is deleted; the parent keys stay, now empty.
  EXPECT_EQ(Export("HKCU\\Software\\Microsoft"),
            "Pellam Registry 1\n[HKEY_CURRENT_USER\\Software\\Microsoft]\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office]\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Word]\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Word\\Addins]\n")
      << "nothing else was touched";
}

TEST_F(OfficeAddinsTest, AMissingOrFailingVstoProgramIsReported) {
  VstoHost("PowerPoint", 14);
  // No setup program exists yet. It is copied further down while the same OfficeAddins stays in
  // use, which works because the program is looked for when it is run, not when the document is
  // made.
  OfficeAddins office(Document());
  EXPECT_EQ(office.RegisterApp(OfficeApp::kPowerPoint), 0) << "no setup program";
  // The ids match those for the COM servers: 20008 for a program that is missing, 20009 for one
  // that ran and failed.
  EXPECT_EQ(MessageIds(), std::vector<int>{20008});
  EXPECT_EQ(Export("HKCU\\Software\\Microsoft"), "");

  // Installed, but the package the installer needs is gone: the installer
  // refuses, the add-in and its records stay.
  VstoPrograms("PowerPoint");
  messages_.clear();
  ASSERT_EQ(office.RegisterApp(OfficeApp::kPowerPoint), 1);
  std::filesystem::remove(install_ /
                          "DotNETModules/x86/PowerPoint2010/P21PowerPoint2010AddIn.vsto");
  SetDword(HKEY_CURRENT_USER, "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\Installed",
           "PowerPoint2010", 1);
  // The installer's failure makes the whole removal return 0. The record must stay at 1, or the
  // add-in would still load while the records said it was gone.
  EXPECT_EQ(office.RemoveApp(OfficeApp::kPowerPoint), 0);
  EXPECT_EQ(MessageIds(), std::vector<int>{20009});
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, VstoAddinKey(OfficeApp::kPowerPoint)));
  EXPECT_EQ(document_->profile().ReadInt("PowerPoint2010", -1), 1);
}

TEST_F(OfficeAddinsTest, The64BitAgentInstallsAndUninstallsTheEntriesItHandles) {
  if (!Is64BitSystem()) GTEST_SKIP() << "the agent is asked on 64-bit systems only";
  VstoHost("Word", 16);
  // The agent has to be in place before Document(), because making the document asks it which
  // applications it handles. With no setup.exe or VSTOInstaller.exe around, success below can only
  // come from the agent.
  CopyStandin(install_ / "DotNetModules" / "x64" / "Office64.exe");  // no VSTO programs
  OfficeAddins office(Document());
  ASSERT_TRUE(document_->config().office64[0]);
  EXPECT_FALSE(document_->config().office64[1]) << "Excel is not present: not asked";
  EXPECT_EQ(office.RegisterApp(OfficeApp::kWord), 1);
  EXPECT_TRUE(messages_.empty());
  // Entry 9 is Word 2016: present, and registered by the agent under the same VSTO key that the
  // 32-bit route uses.
  EXPECT_EQ(document_->state().EntryState(9), 7);
  EXPECT_EQ(office.RemoveApp(OfficeApp::kWord), 1);
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, VstoAddinKey(OfficeApp::kWord)));
}

TEST_F(OfficeAddinsTest, ARunningHostBlocksItsStepWithItsMessage) {
  // Word 2013 whose host program runs.
  const auto winword = hosts_ / "WINWORD.EXE";
  CopyStandin(winword);
  // VstoHost would register "/nowhere". Here the ProgID must name the very program that is started
  // below, so that the running process can be matched to its host.
  SetString(HKEY_LOCAL_MACHINE, ConfigKey("ProgIDInformation"), "Word2013ProgID",
            "Word.Application.15");
  RegisterProgId("Word.Application.15", winword.string());
  VstoPrograms("Word");
  Office2003("Excel", "EXCEL.EXE");
  CopyStandin(addins_ / "P21ExcelAddin");
  Process word = Process::Start(winword, {});
  Process excel = Process::Start(hosts_ / "EXCEL.EXE", {});
  OfficeAddins office(Document());
  // The return value does not tell a blocked step from a finished one: Word returns 1 with message
  // 20080, while Excel 2003 returns 0 with 20071. A caller has to look at the messages or the
  // registry, as the next checks do.
  EXPECT_EQ(office.RegisterApp(OfficeApp::kWord), 1);
  EXPECT_EQ(office.RegisterApp(OfficeApp::kExcel), 0);
  EXPECT_EQ(MessageIds(), (std::vector<int>{20080, 20071}));
  EXPECT_EQ(Export("HKCU\\Software\\Microsoft"), "");
  // The Excel server was not even run, since it would have registered its class.
  EXPECT_FALSE(IsProgIdServerPresent("P21ExcelAddin.Connect"));
  word.Kill();
  excel.Kill();
  // Kill only asks for the end. Without the wait, a process still winding down could be taken for
  // a running host in the next registration.
  word.Wait(INFINITE);
  excel.Wait(INFINITE);
  messages_.clear();
  // The same OfficeAddins succeeds now, so running hosts are looked for at each call. As 1 was
  // returned before as well, the key is the real proof.
  EXPECT_EQ(office.RegisterApp(OfficeApp::kWord), 1);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, VstoAddinKey(OfficeApp::kWord))) << "ended: registered";
}

TEST_F(OfficeAddinsTest, TheWordMacroFileValueIsClearedOnlyWithTheFile) {
  Office2003("Word", "WINWORD.EXE");
  CopyStandin(addins_ / "P21WordAddin");
  const auto macro = FreshFolder("macro") / "P21Macro.dotm";
  std::ofstream(macro) << "macro";
  SetString(HKEY_CURRENT_USER, "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\Installed",
            "WordMacroFile", macro.string());
  OfficeAddins office(Document());
  ASSERT_EQ(office.RegisterApp(OfficeApp::kWord), 1);
  EXPECT_EQ(office.RemoveApp(OfficeApp::kWord), 1);
  EXPECT_FALSE(std::filesystem::exists(macro));
  EXPECT_EQ(document_->profile().ReadString("WordMacroFile"), "");

  // A "file" that cannot be deleted (a folder with something in it): the
  // value that names it stays. The retries are cancelled at once.
  const auto stuck = FreshFolder("stuck.dotm");
  // A file inside keeps a plain delete from removing the folder.
  std::ofstream(stuck / "inside") << "x";
  SetString(HKEY_CURRENT_USER, "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\Installed",
            "WordMacroFile", stuck.string());
  std::stop_source cancel;
  // The stop is requested before the removal starts, and the token goes into limits_ before
  // Document() takes them, so the failed delete does not wait through its retries.
  cancel.request_stop();
  limits_.cancel = cancel.get_token();
  OfficeAddins again(Document());
  // A macro file that cannot be deleted does not fail the removal: it still returns 1, and the
  // value that stays behind keeps the path known.
  EXPECT_EQ(again.RemoveApp(OfficeApp::kWord), 1);
  EXPECT_TRUE(std::filesystem::exists(stuck / "inside"));
  EXPECT_EQ(document_->profile().ReadString("WordMacroFile"), stuck.string());
}

}  // namespace
}  // namespace pellam::addins
