/*
 * Checks how the state of each host and its add-in is worked out from registry values and from
 * files on disk. A test first writes ProgIDs, file names and server files, then reads the
 * configuration and builds a HostState over it. The queries look at the registry and the disk
 * again, so later changes show through the same object, and several tests rely on that by changing
 * one thing between two expectations. The states are sums of bits: 1 for a present host, 2 for a
 * registered add-in, and 4, which the Office entries add.
 */
#include "addins/host_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "addins/host_probes.h"
#include "addins/tests/addin_fixture.h"

namespace pellam::addins {
namespace {

using namespace testing;

// Fixture whose server files hold a single byte, since the tests need them to exist and never run
// them. The folder belongs to the fixture object, and googletest builds a new one for each test.
class HostStateTest : public AddinTest {
 protected:
  // A file that stands for a host's or an add-in's server.
  std::string ServerFile(const std::string& name) {
    const auto path = folder_ / name;
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream(path) << "x";
    return path.string();
  }

  std::filesystem::path folder_ = FreshFolder("hosts");
};

TEST_F(HostStateTest, FindsTheServerFileOfAProgId) {
  // The space in the file name is deliberate: a search that cut the command line at the first
  // space would look for "server" and fail. Switches after the path and quotes around it have to
  // be dropped, while "-missing" joined to the name without a space belongs to the name, so that
  // file is not found.
  const std::string server = ServerFile("server one");
  struct Case {
    std::string line;
    bool found;
  } cases[] = {
      {server, true},
      {server + " /Automation", true},
      {server + "   -Embedding", true},
      {"\"" + server + "\" /x", true},
      {server + "-missing", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Each row registers the same ProgID again, so its command line has to replace the one before.
    RegisterProgId("Test.Server", c.line);
    const auto found = FindProgIdServer("Test.Server");
    EXPECT_EQ(found.has_value(), c.found) << c.line;
    // EXPECT_EQ does not stop the test, so found is tested again before it is dereferenced.
    if (c.found && found) {
      EXPECT_EQ(*found, server);
    }
  }
  EXPECT_FALSE(IsProgIdServerPresent("")) << "an empty ProgID never matches";
  EXPECT_FALSE(IsProgIdServerPresent("Not.Registered"));
}

// One machine with several hosts: Word 2016 and Word 2003 (add-in recorded
// and announced), Excel 2010 and 2013 (VSTO add-in loading), PowerPoint
// 2007 (VSTO add-in not loading at start), Outlook absent.
TEST_F(HostStateTest, StatePerHostEntry) {
  const std::string progids = ConfigKey("ProgIDInformation");
  const std::string files = ConfigKey("FileInformation");
  SetString(HKEY_LOCAL_MACHINE, progids, "Word2016ProgID", "Word.Application.16");
  SetString(HKEY_LOCAL_MACHINE, progids, "Word2003ProgID", "Word.Application.11");
  SetString(HKEY_LOCAL_MACHINE, progids, "Word2002ProgID", "Word.Application.10");
  SetString(HKEY_LOCAL_MACHINE, progids, "Word2003AddinProgID", "P21Word.Connect");
  SetString(HKEY_LOCAL_MACHINE, progids, "Excel2010ProgID", "Excel.Application.14");
  SetString(HKEY_LOCAL_MACHINE, progids, "Excel2013ProgID", "Excel.Application.15");
  SetString(HKEY_LOCAL_MACHINE, progids, "PowerPoint2007ProgID", "PowerPoint.Application.12");
  SetString(HKEY_LOCAL_MACHINE, progids, "Outlook2016ProgID", "Outlook.Application.16");
  SetString(HKEY_LOCAL_MACHINE, files, "Word2003", "P21WordAddin");
  SetString(HKEY_LOCAL_MACHINE, files, "Word2002", "P21WordAddin");
  // A server path that does not exist is enough for Word 2016: for the newer hosts only the
  // registered class counts. Word 2003 and 2002 are held to more, a server file on disk and an
  // InstallRoot key under their own version, which is why 11.0 gets one below and 10.0 does not.
  RegisterProgId("Word.Application.16", "/nowhere");
  RegisterProgId("Word.Application.11", ServerFile("WINWORD.EXE"));
  RegisterProgId("Word.Application.10", ServerFile("WINWORD10.EXE"));  // no InstallRoot
  RegisterProgId("P21Word.Connect", ServerFile("P21WordAddin"));
  RegisterProgId("Excel.Application.14", "/nowhere");
  RegisterProgId("Excel.Application.15", "/nowhere");
  RegisterProgId("PowerPoint.Application.12", "/nowhere");
  CreateKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\11.0\\Word\\InstallRoot");
  // Word 2003 needs both this record and the key under Word\Addins to reach 7.
  SetDword(HKEY_CURRENT_USER, "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\Installed",
           "Word2003", 1);
  CreateKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\Word\\Addins\\P21Word.Connect");
  // The VSTO key belongs to the application, not to a version, so this one value gives the 2 bit
  // to Excel 2010, 2013 and 2019 alike. LoadBehavior 3 counts as registered and 2 does not, which
  // leaves PowerPoint at 5.
  SetDword(HKEY_CURRENT_USER, VstoAddinKey(OfficeApp::kExcel), "LoadBehavior", 3);
  SetDword(HKEY_CURRENT_USER, VstoAddinKey(OfficeApp::kPowerPoint), "LoadBehavior", 2);

  const AddinConfiguration config = ReadAddinConfiguration(folder_.string());
  const AddinProfile profile;
  const HostState state(config, profile, false);
  // Two rows show that the bits are independent. Excel 2019 is absent but shares the loading VSTO
  // key, so it gives 2 without the 1. Word 2016 is present without an add-in, so it gives 1 + 4 =
  // 5. Host 37 is outside the known entries and gives 0 instead of failing.
  struct Case {
    int host;
    int expected;
    const char* what;
  } cases[] = {
      {5, 0, "Word 2019: not the Click-to-Run 2019 release"},
      {9, 5, "Word 2016 present"},
      {13, 0, "Word 2013 absent"},
      {25, 7, "Word 2003 present, announced, recorded"},
      {29, 0, "Word 2002: server file without InstallRoot"},
      {6, 2, "Excel 2019: the VSTO key loads, whatever is installed"},
      {14, 7, "Excel 2013"},
      {18, 7, "Excel 2010"},
      {24, 5, "PowerPoint 2007: LoadBehavior 2 is not registered"},
      {11, 0, "Outlook 2016: its ProgID names no class"},
      {34, 0, "Excel 2000: no ProgID, and the VSTO key is not its own"},
      {36, 0, "PowerPoint 2000"},
      {37, 0, "no such host"},
  };
  for (const Case& c : cases) EXPECT_EQ(state.EntryState(c.host), c.expected) << c.what;
  // Word 2016 alone gives 5; had the 7 of Word 2003 been taken in, the 2 bit would show here too.
  EXPECT_EQ(state.AppState(OfficeApp::kWord), 5) << "2003 and older are not part of it";
  EXPECT_EQ(state.AppState(OfficeApp::kExcel), 7);
  EXPECT_EQ(state.AppState(OfficeApp::kOutlook), 0);

  // The 2019 release turns the 2016 entry into the 2019 one.
  CreateKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\ClickToRun");
  SetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\ClickToRun\\Configuration",
            "ProductReleaseIds", "HomeBusiness2019Retail");
  // The two entries have swapped values without a new HostState: before the keys were written,
  // entry 5 gave 0 and entry 9 gave 5.
  EXPECT_EQ(state.EntryState(5), 5);
  EXPECT_EQ(state.EntryState(9), 0);

  // Under "ScreenShot" every host shows as present.
  const HostState screenshot(config, profile, true);
  // Word 2013 has no ProgID and Word 2002 no InstallRoot, yet both show the presence bit and
  // nothing more.
  EXPECT_EQ(screenshot.EntryState(13), 1);
  EXPECT_EQ(screenshot.EntryState(29), 1);
}

TEST_F(HostStateTest, IchitaroAdobeAndContextMenu) {
  const std::string progids = ConfigKey("ProgIDInformation");
  const std::string files = ConfigKey("FileInformation");
  const AddinProfile profile;
  const std::string installed = "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\Installed";

  // Two versions are configured but only 29 has a registered class, so 29 is the version the
  // configuration must pick below.
  SetString(HKEY_LOCAL_MACHINE, progids, "Taro29ProgID", "JXW.Application.29");
  SetString(HKEY_LOCAL_MACHINE, progids, "Taro30ProgID", "JXW.Application.30");
  RegisterProgId("JXW.Application.29", ServerFile("TARO29.EXE"));
  SetString(HKEY_LOCAL_MACHINE, files, "Taro", "P21Taro.dll");
  SetString(HKEY_LOCAL_MACHINE, files, "AdobeAcrobatApi", "P21Acrobat.api");
  SetString(HKEY_LOCAL_MACHINE, files, "AdobeReaderApi", "P21Reader.api");
  const auto acrobat = FreshFolder("Acrobat 11");
  std::filesystem::create_directories(acrobat / "plug_ins");
  std::ofstream(acrobat / "Acrobat.exe") << "x";  // found ignoring case
  std::ofstream(acrobat / "plug_ins" / "P21Acrobat.api") << "x";
  SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Adobe\\Adobe Acrobat\\11.0\\InstallPath", "",
            acrobat.string());
  const auto reader = FreshFolder("Reader 9");
  std::ofstream(reader / "ACRORD32.EXE") << "x";
  SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Adobe\\Acrobat Reader\\9.0\\InstallPath", "",
            reader.string());

  AddinConfiguration config = ReadAddinConfiguration(folder_.string());
  EXPECT_EQ(config.taro_version, 29);
  const HostState state(config, profile, false);
  EXPECT_TRUE(state.HasTaroProgId());
  // TaroState also writes: it brings the recorded "Taro" value into line with what it finds. The
  // 29 stored here is reset to 0 while the add-in's own "Installed" value is missing, and comes
  // back as 29 once that value is 1. The order of these expectations therefore matters.
  SetDword(HKEY_CURRENT_USER, installed, "Taro", 29);
  EXPECT_EQ(state.TaroState(), 1) << "present, the add-in has not said it is installed";
  EXPECT_EQ(profile.ReadInt("Taro", -1), 0);
  SetDword(HKEY_CURRENT_USER, "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\IchiTaro",
           "Installed", 1);
  EXPECT_EQ(state.TaroState(), 3);
  EXPECT_EQ(profile.ReadInt("Taro", -1), 29);

  // Codes -1 and 11 both reach the installed 11.0 with its plug-in and give 1 + 2 = 3. Code 12
  // keeps the presence bit but gets no plug-in bit.
  struct Case {
    int code;
    int acrobat;
  } cases[] = {{-1, 3}, {11, 3}, {12, 1}};
  for (const Case& c : cases) EXPECT_EQ(state.AcrobatState(c.code), c.acrobat) << c.code;
  EXPECT_EQ(state.ReaderState(-1), 1) << "Reader without the plug-in";
  // The plug-in is added after the first query, so the step from 1 to 3 comes from looking at the
  // disk again.
  std::filesystem::create_directories(reader / "plug_ins");
  std::ofstream(reader / "plug_ins" / "P21Reader.api") << "x";
  EXPECT_EQ(state.ReaderState(9), 3);

  // Nothing configured: the seed, which "ScreenShot" makes 1.
  const AddinConfiguration none;
  EXPECT_EQ(HostState(none, profile, false).AcrobatState(-1), 0);
  EXPECT_EQ(HostState(none, profile, true).AcrobatState(-1), 1);
  // Without a configuration the seed gives 1, and the IchiTaro "Installed" value set above is
  // still 1, which adds the 2.
  EXPECT_EQ(HostState(none, profile, true).TaroState(), 3) << "the seed counts as present";

  // The context menu: -1 only when the web translator's server exists and
  // the configuration key does not.
  EXPECT_EQ(state.ContextMenuState(), 0);
  RegisterProgId("P21WebTranslator.Application", ServerFile("P21WebTranslator"));
  EXPECT_EQ(state.ContextMenuState(), -1);
  CreateKey(HKEY_LOCAL_MACHINE, ConfigKey("IEContextMenu"));
  EXPECT_EQ(state.ContextMenuState(), 0);
  // With the configuration key in place, this version value takes the state from 0 to 1.
  SetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", "Version", "9.11");
  EXPECT_EQ(state.ContextMenuState(), 1);
}

}  // namespace
}  // namespace pellam::addins
