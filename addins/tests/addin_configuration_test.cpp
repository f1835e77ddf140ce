/*
 * Pins down how host numbers, registry values and installed versions become an AddinConfiguration.
 * The first test fills the structure by hand and looks only at the tables and names derived from
 * it. The others write registry values through the fixture and call ReadAddinConfiguration again
 * after each change, because a configuration already returned is not expected to follow the
 * registry. Cases that share a test delete the keys of the case before, so that old values cannot
 * decide the result.
 */
#include "addins/addin_configuration.h"

#include <gtest/gtest.h>

#include "addins/tests/addin_fixture.h"

namespace pellam::addins {
namespace {

using namespace testing;

class AddinConfigurationTest : public AddinTest {};

// Host numbers run from 5 to 36, in groups of four for each version, newest first, and within a
// group in the order Word, Excel, Outlook, PowerPoint. Outlook 2013 is in the third group, so its
// number is 5 + 2 * 4 + 2 = 15. A version outside the table, such as 1997, gives 0.
TEST_F(AddinConfigurationTest, HostNumbersAndEntries) {
  struct Case {
    OfficeApp app;
    int version;
    int host;
  } cases[] = {
      {OfficeApp::kWord, 2019, 5},     {OfficeApp::kPowerPoint, 2019, 8},
      {OfficeApp::kWord, 2016, 9},     {OfficeApp::kOutlook, 2013, 15},
      {OfficeApp::kOutlook, 2010, 19}, {OfficeApp::kWord, 2007, 21},
      {OfficeApp::kWord, 2003, 25},    {OfficeApp::kPowerPoint, 2000, 36},
      {OfficeApp::kExcel, 1997, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostNumber(c.app, c.version), c.host) << c.version;
  }

  AddinConfiguration config;
  // The add-in ProgIDs have six columns, 2013 down to 2000, while the host ProgIDs and files have
  // eight, starting at 2019. The two newest versions therefore borrow a column: 2019 takes index 1
  // and 2016 takes index 0.
  config.addin_progids[0] = {"W2013", "W2010", "W2007", "W2003", "W2002", "W2000"};
  config.host_progids[0][0] = "Word.Application.16";
  // Files are indexed by host number less kFirstHost, so index 0 belongs to host 5, which is Word
  // 2019.
  config.office_files[0] = "Word2019File";
  const auto word2019 = config.Entry(5);
  ASSERT_TRUE(word2019);
  EXPECT_EQ(word2019->addin_progid, "W2010") << "2019 entries use the 2010 add-in ProgID";
  EXPECT_EQ(word2019->install_root_key, "Software\\Microsoft\\Office\\ClickToRun");
  EXPECT_EQ(word2019->profile_entry, "Word2019");
  EXPECT_EQ(word2019->addin_file, "Word2019File");
  EXPECT_EQ(word2019->host_progid, "Word.Application.16");
  EXPECT_TRUE(word2019->is_vsto());
  EXPECT_EQ(config.Entry(9)->addin_progid, "W2013") << "2016 entries use the 2013 one";
  const auto word2003 = config.Entry(25);
  EXPECT_EQ(word2003->addin_progid, "W2003");
  // Older versions have an install root of their own, named by the internal version number: 11.0
  // for 2003 and 9.0 for 2000. The 2019 entry above uses the shared ClickToRun key instead.
  EXPECT_EQ(word2003->install_root_key, "Software\\Microsoft\\Office\\11.0\\Word\\InstallRoot");
  EXPECT_EQ(word2003->addins_key, "Software\\Microsoft\\Office\\Word\\Addins");
  EXPECT_EQ(word2003->friendly_name, "ペラム2020 for Word");
  EXPECT_FALSE(word2003->is_vsto());
  EXPECT_EQ(config.Entry(36)->install_root_key,
            "Software\\Microsoft\\Office\\9.0\\PowerPoint\\InstallRoot");
  // 4 and 37 lie just outside the range at either end and give no entry, so a caller has to test
  // the result before using it.
  EXPECT_FALSE(config.Entry(4));
  EXPECT_FALSE(config.Entry(37));

  const std::array<std::string, 8> excel = {"Excel2019", "Excel2016", "Excel2013", "Excel2010",
                                            "Excel2007", "Excel2003", "Excel2002", "Excel2000"};
  // Any version's number leads to the names of all eight versions of its application: 30 is Excel
  // 2002, and the list still starts at 2019. A number out of range gives eight empty names.
  EXPECT_EQ(config.ProfileEntryNames(30), excel);
  EXPECT_EQ(config.ProfileEntryNames(37), (std::array<std::string, 8>{}));
}

TEST_F(AddinConfigurationTest, ValuesDefaultsAndBuffers) {
  const std::string progids = ConfigKey("ProgIDInformation");
  SetString(HKEY_LOCAL_MACHINE, progids, "Word2016ProgID", "Word.Application.16");
  // These two values sit on either side of the limit: 79 characters are kept whole, while 80 give
  // an empty string and not a shortened ProgID that would name something else.
  SetString(HKEY_LOCAL_MACHINE, progids, "Excel2013ProgID", std::string(79, 'x'));
  SetString(HKEY_LOCAL_MACHINE, progids, "Excel2010ProgID", std::string(80, 'x'));
  SetString(HKEY_LOCAL_MACHINE, progids, "Word2003AddinProgID", "P21Word.Connect");
  SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "Word2003", "P21WordAddin");
  SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "PowerPoint2000", "P21PptAddin");
  SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "AddinFolder", std::string(260, 'a'));

  AddinConfiguration c = ReadAddinConfiguration("/opt/pellam");
  EXPECT_EQ(c.remover_path, "/opt/pellam/P21DelOfficeAddin");
  EXPECT_EQ(c.host_progids[0][0], "Word.Application.16") << "the 2019 column is the 2016 value";
  EXPECT_EQ(c.host_progids[0][1], "Word.Application.16");
  EXPECT_EQ(c.host_progids[1][2], std::string(79, 'x'));
  EXPECT_EQ(c.host_progids[1][3], "") << "80 characters do not fit the buffer";
  EXPECT_EQ(c.addin_progids[0][3], "P21Word.Connect");
  EXPECT_EQ(c.office_files[HostNumber(OfficeApp::kWord, 2003) - kFirstHost], "P21WordAddin");
  EXPECT_EQ(c.office_files[36 - kFirstHost], "P21PptAddin");
  EXPECT_EQ(c.addin_folder, "") << "260 bytes do not fit the buffer";
  // Neither WaitTime nor OfficeCall has been written yet, so these are the defaults, 5 and 1.
  EXPECT_EQ(c.wait_time, 5u);
  EXPECT_EQ(c.office_call, 1);
  EXPECT_EQ(c.stop_dll_progid, "");

  // The stored value is reduced to 0 or 1: 7 reads as 1, 0 stays 0, and a missing value falls back
  // to the default of 1.
  struct Case {
    std::optional<DWORD> office_call;
    int expected;
  } cases[] = {{7, 1}, {0, 0}, {1, 1}, {std::nullopt, 1}};
  // The key is deleted before each case; otherwise the case without a value would read the 1
  // stored by the case before it and never reach the default.
  for (const Case& k : cases) {
    (void)RegDeleteTree(HKEY_LOCAL_MACHINE,
                        u"SOFTWARE\\Halvorn_Corp\\PellamV21\\AddinManager\\OfficeInformation");
    CreateKey(HKEY_LOCAL_MACHINE, ConfigKey("OfficeInformation"));
    if (k.office_call)
      SetDword(HKEY_LOCAL_MACHINE, ConfigKey("OfficeInformation"), "OfficeCall", *k.office_call);
    SetDword(HKEY_LOCAL_MACHINE, ConfigKey("OfficeInformation"), "WaitTime", 9);
    c = ReadAddinConfiguration("/opt/pellam");
    EXPECT_EQ(c.office_call, k.expected);
    EXPECT_EQ(c.wait_time, 9u);
  }
}

TEST_F(AddinConfigurationTest, DetectsTheNewestVersionOfEachHost) {
  const std::string progids = ConfigKey("ProgIDInformation");
  // Without ProgIDInformation nothing is present.
  EXPECT_EQ(ReadAddinConfiguration("/x").office_versions, (std::array<int, 4>{0, 0, 0, 0}));

  // Word is configured in two versions to show that the newer one, 2013, is the one reported.
  for (const auto& [name, value] : {std::pair{"Word2010ProgID", "Word.Application.14"},
                                    {"Word2013ProgID", "Word.Application.15"},
                                    {"Excel2016ProgID", "Excel.Application.16"},
                                    {"Outlook2007ProgID", "Outlook.Application.12"},
                                    {"PowerPoint2013ProgID", "PowerPoint.Application.15"}}) {
    SetString(HKEY_LOCAL_MACHINE, progids, name, value);
  }
  // The servers do not exist, yet these hosts count as present: detection asks only for a
  // registered class, whereas the running-host check also wants the server file.
  RegisterProgId("Word.Application.14", "/nowhere");
  RegisterProgId("Word.Application.15", "/nowhere");
  RegisterProgId("Excel.Application.16", "/nowhere");
  RegisterProgId("Outlook.Application.12", "/nowhere");
  // PowerPoint's ProgID names no class: not present.
  EXPECT_EQ(ReadAddinConfiguration("/x").office_versions,
            (std::array<int, 4>{2013, 2016, 2007, 0}));

  CreateKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\ClickToRun");
  // 2016 and 2019 share the ProgID ending in 16, so the ProgID alone reports 2016. The product
  // list with "2019" in it is what raises Excel to 2019.
  SetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\ClickToRun\\Configuration",
            "ProductReleaseIds", "ProPlus2019Retail,ProofingTools");
  EXPECT_EQ(ReadAddinConfiguration("/x").office_versions[1], 2019);
}

TEST_F(AddinConfigurationTest, AdobeInstallPathsTheNewestFirst) {
  struct Case {
    std::vector<std::string> acrobat;
    std::vector<std::string> reader;
    int code;
    std::string path;
    int reader_version;
  } cases[] = {
      {{"DC"}, {}, 12, "/acrobat/DC", 0},
      {{"DC", "2017"}, {"9.0"}, 13, "/acrobat/2017", 9},
      {{"6.0", "11.0"}, {"6.0", "10.0"}, 11, "/acrobat/11.0", 10},
      {{}, {}, 0, "", 0},
  };
  // Each case starts without the Adobe key, or a version from an earlier case could outrank the
  // ones written here.
  for (const Case& c : cases) {
    (void)RegDeleteTree(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Adobe");
    for (const std::string& v : c.acrobat) {
      SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Adobe\\Adobe Acrobat\\" + v + "\\InstallPath", "",
                "/acrobat/" + v);
    }
    for (const std::string& v : c.reader) {
      SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Adobe\\Acrobat Reader\\" + v + "\\InstallPath", "",
                "/reader/" + v);
    }
    const AddinConfiguration config = ReadAddinConfiguration("/x");
    EXPECT_EQ(config.acrobat_code, c.code) << c.path;
    EXPECT_EQ(config.acrobat_path, c.path);
    EXPECT_EQ(config.reader_version, c.reader_version);
    // Without an install path the result is empty, and not "/plug_ins/api.api", which would point
    // at the root of the disk.
    EXPECT_EQ(config.AcrobatPath("api.api", true),
              c.path.empty() ? "" : c.path + "/plug_ins/api.api");
  }
}

}  // namespace
}  // namespace pellam::addins
