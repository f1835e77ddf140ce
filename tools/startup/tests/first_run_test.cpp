// The first-run preparation and the converter hand-off on fixture trees of
// older versions: which version wins, which files are copied or handed on,
// and what bad folders and files leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/paths/user_data_paths.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"
#include "standins/old_versions/old_data_file.h"
#include "tools/startup/converter_hand_off.h"
#include "tools/startup/first_run_preparation.h"
#include "tools/startup/older_version_search.h"

namespace pellam::tools::startup {
namespace {

namespace fs = std::filesystem;

// Folders of the fixture: "old/" is every earlier version's base folder,
// "docs/" the documents folder, "user/" the current user's base folder, whose
// data folder is "user/Pellam21/".
constexpr char kData[] = "user/Pellam21/";
// Earlier versions' folders, oldest first as the search tests them.
const std::string kOldData = "docs/Halvorn_Corp/OldData/8.0/";
// This folder is on the wide list alone, which lets one tree prove both that browser data is found
// and that dictionaries are not.
const std::string kV1 = "old/Halvorn/PellamCV/1.0/";
const std::string kMulti = "old/Halvorn Corp/PellamV6Multi/2.0/";
// 7.0 is version index 19 and 19.0 is index 7. Both use the same base folder in this fixture, so
// the relative path is all that separates them.
const std::string kV7 = "old/Halvorn_Corp/Pellam2006/7.0/";
const std::string kV19 = "old/Halvorn_Corp/Pellam2018/19.0/";

// A file that cannot be opened reads as an empty string, so a missing copy shows up as a failed
// comparison with its expected content. Binary mode keeps the bytes of the serialized dictionaries
// unchanged.
std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An old Japanese-English user dictionary as the earlier versions wrote it.
std::string OldDictionary(std::u16string_view headword) {
  standins::OldDataFile file;
  file.kind = standins::OldDataKind::kJapaneseEnglishDictionary;
  file.entries.push_back({std::u16string(headword), u"よみ", u"word", 1});
  const std::vector<uint8_t> bytes = file.Serialize();
  return {bytes.begin(), bytes.end()};
}

// Gives each test empty folder trees and registry keys that point the product at them. The
// table-driven tests also call TearDown and SetUp themselves between cases, so both must work when
// repeated.
class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing comes first so that keys left by an aborted run cannot steer the paths set up
    // below.
    Clear();
    // The process id keeps the trees of test processes running at the same time apart.
    root_ = fs::temp_directory_path() / ("firstrun-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    documents_ = ShellFolderPath(ShellFolder::kPersonal);
    fs::remove_all(documents_);
    fs::create_directories(documents_);
    fs::create_directories(root_ / "user");
    // The two values of the same name play different parts: the user's holds the base folder, the
    // machine's the folder name below it. Together they give "user/Pellam21/", which kData must
    // match.
    SetString(HKEY_CURRENT_USER, kProductInfoKey, u"UserPathRoot", (root_ / "user").string());
    SetString(HKEY_LOCAL_MACHINE, kProductInfoKey, u"UserPathRoot", "Pellam21");
    SetOldBase(root_ / "old");
  }
  // Removing a folder that is already gone is no error for remove_all, so this can follow a test
  // that deleted or replaced part of the tree.
  void TearDown() override {
    Clear();
    fs::remove_all(root_);
    fs::remove_all(documents_);
  }
  // The results of the deletions are ignored, since most runs find some of these keys absent. A
  // test that writes keys elsewhere has to add them here, or they leak into the next test.
  static void Clear() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (const char16_t* company :
           {u"SOFTWARE\\Halvorn_Corp", u"SOFTWARE\\Halvorn", u"SOFTWARE\\Halvorn Corp."}) {
        RegDeleteTree(root, company);
      }
    }
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Classes\\P21UserDataConvert.Application");
    RegDeleteTree(HKEY_CURRENT_USER,
                  (u"Software\\Classes\\CLSID\\" + std::u16string(kClass)).c_str());
  }
  // The ASSERT macros need a void function and leave only this helper when they fail. The calling
  // test goes on, with the failure recorded.
  static void SetString(HKEY root, std::u16string_view key, std::u16string_view name,
                        const std::string& value) {
    auto opened = RegKey::Create(root, key);
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->WriteString(name, ToUtf16(value)), ERROR_SUCCESS);
  }
  // Every earlier version the search looks at (indexes 6-22, below this
  // product's own key) keeps its data under one base folder; their relative
  // paths tell them apart.
  static void SetOldBase(const fs::path& base) {
    // Starting at 6 leaves the product's own key alone. Setting all the later indexes matters
    // because a taking-part candidate without a base folder would end the search with no result.
    for (int index = 6; index < kVersionCount; ++index) {
      const VersionKeys keys = *ProductVersionKeys(index);
      SetString(HKEY_CURRENT_USER, keys.user_root_key, keys.user_root_value, base.string());
    }
  }
  static void SetProductType(DWORD type) {
    auto key = RegKey::Create(HKEY_LOCAL_MACHINE, kProductInfoKey);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteDword(u"ProductType", type), ERROR_SUCCESS);
  }
  // `relative` starts with "old/", "docs/" or "user/".
  fs::path At(const std::string& relative) const {
    // The documents folder lies outside root_, so the five characters "docs/" are cut off and the
    // rest is put below documents_. The other two prefixes are real folder names below root_ and
    // stay.
    if (relative.starts_with("docs/")) return documents_ / relative.substr(5);
    return root_ / relative;
  }
  // Missing parent folders are made, so a case can name a deep path directly. The last part always
  // becomes a file, which some tests use to block a place where a folder is needed.
  void Put(const std::string& relative, const std::string& content) const {
    fs::create_directories(At(relative).parent_path());
    WriteFileAtomically(At(relative), content);
  }
  // The files below the user's data folder, relative to it.
  std::vector<std::string> UserFiles() const {
    std::vector<std::string> files;
    const fs::path data = root_ / kData;
    // Without this check the iterator would throw when nothing has been copied and the data folder
    // was never made.
    if (!fs::exists(data)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
      if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(data).string());
    }
    // Directory iteration has no fixed order, so two listings can be compared only after sorting.
    std::sort(files.begin(), files.end());
    return files;
  }
  // Turns the report's full target paths into names relative to the data folder, such as
  // "EJTranslation/TMA/m.zdmej". Sorting hides the order of copying, so tests using this say
  // nothing about that order.
  std::vector<std::string> Targets(const FirstRunReport& report) const {
    std::vector<std::string> files;
    for (const std::string& done : report.done) {
      files.push_back(fs::path(done).lexically_relative(root_ / kData).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // Clear deletes the key of this same class, so the server keys written by a test are removed
  // with it.
  static constexpr char16_t kClass[] = u"{6A1F0C3E-7B2D-4E59-9A41-2C8D5F0B7E13}";
  fs::path root_;
  fs::path documents_;
};

// Older-version trees; each source is given its own path as content, so a
// copy shows where it came from.
TEST_F(FirstRunTest, PreparationCopiesTheNewestVersionsFilesOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    std::optional<DWORD> product_type;
    std::vector<std::string> present;             // the user's files before
    // The map iterates in the same string order that Targets sorts by, so the two lists can be
    // compared directly.
    std::map<std::string, std::string> expected;  // target -> source
  };
  // Each case pins one rule. With both 7.0 and 19.0 holding a file, for example, 7.0 is hit first
  // and 19.0 then overrides it. The English-Japanese cases also show a change of place:
  // "EJTranslation/_PellamUser.hnuej" arrives as "EJTranslation/USER/_PellamUser.zduej", while the
  // .xml file beside it goes to the LEARNING folder.
  const Case cases[] = {
      {"the newest of two versions wins",
       {kV7 + "JETranslation/USER/_PellamUser.jau", kV19 + "JETranslation/USER/_PellamUser.jau"},
       {},
       {},
       {{"JETranslation/USER/_PellamUser.jau", kV19 + "JETranslation/USER/_PellamUser.jau"}}},
      {"the documents folder's copy is tested first and loses to 7.0",
       {kOldData + "JETranslation/USER/_PellamUser.jau",
        kV7 + "JETranslation/USER/_PellamUser.jau"},
       {},
       {},
       {{"JETranslation/USER/_PellamUser.jau", kV7 + "JETranslation/USER/_PellamUser.jau"}}},
      {"the documents folder's copy alone is found at a first run",
       {kOldData + "JETranslation/USER/_PellamUser.jau"},
       {},
       {},
       {{"JETranslation/USER/_PellamUser.jau", kOldData + "JETranslation/USER/_PellamUser.jau"}}},
      {"the earliest edition's browser data is found by the wide search",
       {kV1 + "OrvenDictionaryBrowser/EJDicej.ix3", kV1 + "OrvenDictionaryBrowser/EWDict.mdt",
        kV1 + "AmbBrowser/UserDict.am2"},
       {},
       {},
       {{"OrvenDictionaryBrowser/EJDicej.ix3", kV1 + "OrvenDictionaryBrowser/EJDicej.ix3"},
        {"OrvenDictionaryBrowser/EWDict.mdt", kV1 + "OrvenDictionaryBrowser/EWDict.mdt"},
        {"AmbBrowser/UserDict.am2", kV1 + "AmbBrowser/UserDict.am2"}}},
      {"the earliest edition's dictionaries are never found by the narrow search",
       {kV1 + "JETranslation/USER/_PellamUser.jau", kV1 + "JKTranslation/USER/_PellamUser.zdujk"},
       {},
       {},
       {}},
      {"the multilingual edition is skipped unless the product type is 3",
       {kMulti + "JETranslation/USER/_PellamUser.jau"},
       2,
       {},
       {}},
      {"the multilingual edition counts with product type 3",
       {kMulti + "JETranslation/USER/_PellamUser.jau"},
       3,
       {},
       {{"JETranslation/USER/_PellamUser.jau", kMulti + "JETranslation/USER/_PellamUser.jau"}}},
      {"a pair folder gives only files with its own extension",
       {kV19 + "JKTranslation/USER/_PellamUser.zdujk", kV19 + "JKTranslation/USER/more.ZDUJK",
        kV19 + "JKTranslation/USER/notes.txt", kV19 + "JKTranslation/USER/sub/x.zdujk",
        kV19 + "CtJTranslation/TMA/_PELLAMUSER.zdmctj"},
       {},
       {},
       {{"JKTranslation/USER/_PellamUser.zdujk", kV19 + "JKTranslation/USER/_PellamUser.zdujk"},
        {"JKTranslation/USER/more.ZDUJK", kV19 + "JKTranslation/USER/more.ZDUJK"},
        {"CtJTranslation/TMA/_PELLAMUSER.zdmctj", kV19 + "CtJTranslation/TMA/_PELLAMUSER.zdmctj"}}},
      {"the older English-Japanese format takes the current extension",
       {kV7 + "EJTranslation/_PellamUser.hnuej", kV7 + "EJTranslation/extra.hnuej",
        kV7 + "EJTranslation/learn.xml", kV7 + "EJTranslation/readme.txt"},
       {},
       {},
       {{"EJTranslation/USER/_PellamUser.zduej", kV7 + "EJTranslation/_PellamUser.hnuej"},
        {"EJTranslation/USER/extra.zduej", kV7 + "EJTranslation/extra.hnuej"},
        {"EJTranslation/LEARNING/_PellamUser/learn.xml", kV7 + "EJTranslation/learn.xml"}}},
      {"the current English-Japanese layout gives dictionary, learning data and memories",
       {kV19 + "EJTranslation/USER/_PellamUser.zduej",
        kV19 + "EJTranslation/LEARNING/_PellamUser/a.xml", kV19 + "EJTranslation/TMA/m.zdmej",
        kV19 + "EJTranslation/TMA/m.txt", kV7 + "EJTranslation/_PellamUser.hnuej"},
       {},
       {},
       {{"EJTranslation/USER/_PellamUser.zduej", kV19 + "EJTranslation/USER/_PellamUser.zduej"},
        {"EJTranslation/LEARNING/_PellamUser/a.xml",
         kV19 + "EJTranslation/LEARNING/_PellamUser/a.xml"},
        {"EJTranslation/TMA/m.zdmej", kV19 + "EJTranslation/TMA/m.zdmej"}}},
      {"a user who has the English-Japanese dictionary gets none of its data",
       {kV19 + "EJTranslation/USER/_PellamUser.zduej", kV19 + "EJTranslation/TMA/m.zdmej"},
       {},
       {"EJTranslation/USER/_PellamUser.zduej"},
       {}},
      {"an example browser folder holding any file gets nothing",
       {kV19 + "AmbBrowser/UserDict.am2"},
       {},
       {"AmbBrowser/mine.am2"},
       {}},
      {"the translation memory's five files are copied by name",
       {kV19 + "JETranslation/USER/tm_usr/_PellamUser.jeuam",
        kV19 + "JETranslation/USER/tm_usr/_PELLAMUSER.jeuam.idx",
        kV19 + "JETranslation/USER/tm_usr/other.bin"},
       {},
       {},
       {{"JETranslation/USER/tm_usr/_PELLAMUSER.jeuam",
         kV19 + "JETranslation/USER/tm_usr/_PellamUser.jeuam"},
        {"JETranslation/USER/tm_usr/_PELLAMUSER.jeuam.idx",
         kV19 + "JETranslation/USER/tm_usr/_PELLAMUSER.jeuam.idx"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so the old state is taken down before a new one is
    // built. Sources must be put in place after this, because SetUp empties root_ and the
    // documents folder.
    TearDown();
    SetUp();
    if (c.product_type) SetProductType(*c.product_type);
    for (const std::string& source : c.sources) Put(source, source);
    // "mine" equals no source path, so an overwritten user file cannot pass unnoticed.
    for (const std::string& mine : c.present) Put(kData + mine, "mine");

    const FirstRunReport report = PrepareUserDataFromOlderVersions(true);
    // Comparing with an empty vector, not testing for emptiness, makes a failing test print the
    // reported reasons.
    EXPECT_EQ(report.failures, std::vector<std::string>{});
    std::vector<std::string> expected_targets;
    for (const auto& [target, source] : c.expected) {
      expected_targets.push_back(target);
      EXPECT_EQ(Text(root_ / kData / target), source) << target;
    }
    // Comparing whole lists catches extra copies as well as missing ones: "notes.txt" and
    // "sub/x.zdujk" fail here if they are ever taken along.
    EXPECT_EQ(Targets(report), expected_targets);
    for (const std::string& mine : c.present) EXPECT_EQ(Text(root_ / kData / mine), "mine");
    // The sources must keep their content, which tells a copy from a move.
    for (const std::string& source : c.sources) EXPECT_EQ(Text(At(source)), source);

    // The disk is compared as well as the report, so a file that the second run wrote without
    // reporting it is caught too.
    const std::vector<std::string> before = UserFiles();
    const FirstRunReport again = PrepareUserDataFromOlderVersions(true);
    EXPECT_EQ(again.done, std::vector<std::string>{}) << "a second run copies nothing";
    EXPECT_EQ(UserFiles(), before);
  }
}

// The same file is in place for all three searches, so the differing results come from the switch
// and the spelling alone.
TEST_F(FirstRunTest, SearchWithoutTheFirstRunSwitchSkipsTheDocumentsCopy) {
  Put("docs/Halvorn_Corp/OldData/8.0/JETranslation/USER/_PellamUser.jau", "x");
  EXPECT_FALSE(
      FindOlderVersionData(false, SearchList::kNarrow, "JETranslation", "USER/_PellamUser.jau"));
  // The result is the candidate's folder plus the sub folder. The test file's own "USER/" part
  // decides the hit but is not in the returned path.
  EXPECT_EQ(
      FindOlderVersionData(true, SearchList::kNarrow, "JETranslation", "USER/_PellamUser.jau"),
      documents_ / "Halvorn_Corp/OldData/8.0/JETranslation");
  // The request is in another case, yet the expected path has the spelling on disk, because the
  // search returns the resolved folder.
  EXPECT_EQ(
      FindOlderVersionData(true, SearchList::kNarrow, "jetranslation", "user/_pellamuser.JAU"),
      documents_ / "Halvorn_Corp/OldData/8.0/JETranslation")
      << "names are found ignoring case";
}

// Bad folders and files: each failure is named, the rest still copied, and
// neither the old files nor the user's own are touched.
TEST_F(FirstRunTest, PreparationReportsWhatItCannotCopyAndLosesNothing) {
  // One browser folder holds three sources with three outcomes: .ix3 is copied, .idx meets a file
  // the user already has, and .dic is a folder and cannot be copied.
  Put(kV19 + "OrvenDictionaryBrowser/EJDicej.ix3", "ix3");
  Put(kV19 + "OrvenDictionaryBrowser/EJDicej.idx", "old idx");
  fs::create_directories(At(kV19 + "OrvenDictionaryBrowser/EJDicej.dic"));  // not a file
  // The explicit std::string is needed because two character arrays cannot be joined with +.
  Put(kData + std::string("OrvenDictionaryBrowser/EJDicej.idx"), "mine");
  Put(kV19 + "JKTranslation/USER/_PellamUser.zdujk", "jk");
  // A plain file under the name "USER" makes it impossible to create that folder, so the
  // Korean-named step's target cannot exist.
  Put(kData + std::string("JKTranslation/USER"), "a file where the folder goes");
  // This sound source shows that the failures of other pieces do not keep it from being copied.
  Put(kV19 + "JETranslation/USER/_PellamUser.jau", "je");

  const FirstRunReport report = PrepareUserDataFromOlderVersions(true);
  const fs::path data = root_ / kData;
  EXPECT_EQ(Targets(report), (std::vector<std::string>{"JETranslation/USER/_PellamUser.jau",
                                                       "OrvenDictionaryBrowser/EJDicej.ix3"}));
  // This must be an ASSERT, since the lines below index three entries. The checks by position also
  // fix the order in which failures are reported.
  ASSERT_EQ(report.failures.size(), 3u);
  // The text from " (" on is taken from the actual message, so only the part before it is really
  // compared. A message without " (" makes substr throw, which also fails the test.
  EXPECT_EQ(report.failures[0], (data / "OrvenDictionaryBrowser/EJDicej.dic").string() +
                                    ": not copied from " +
                                    At(kV19 + "OrvenDictionaryBrowser/EJDicej.dic").string() +
                                    report.failures[0].substr(report.failures[0].find(" (")));
  EXPECT_EQ(report.failures[1],
            (data / "OrvenDictionaryBrowser/EJDicej.idx").string() + ": exists and is kept");
  EXPECT_EQ(report.failures[2],
            (data / "JKTranslation/USER").string() + ": the folder cannot be made");
  EXPECT_EQ(Text(data / "OrvenDictionaryBrowser/EJDicej.idx"), "mine");
  EXPECT_EQ(Text(data / "JKTranslation/USER"), "a file where the folder goes");
  EXPECT_EQ(Text(At(kV19 + "OrvenDictionaryBrowser/EJDicej.idx")), "old idx");
  // A failed copy must leave nothing under the target's name, or the next run would take it for
  // the user's own file.
  EXPECT_FALSE(fs::exists(data / "OrvenDictionaryBrowser/EJDicej.dic"));
  // Copies are written aside first, so a failed one could leave its temporary file behind. The
  // whole data folder is searched for such names.
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
        << "no temporary file is left: " << entry.path();
  }
}

TEST_F(FirstRunTest, DataFolderThatCannotBeMadeEndsOnlyItsStep) {
  Put(kV19 + "JETranslation/USER/_PellamUser.jau", "je");
  // Neither the chosen base folder nor the documents folder can hold folders.
  Put("user/Pellam21", "a file where the data folder goes");
  // The documents folder is replaced by a file of the same name, which closes the second place
  // where data could go. Its parent is made in case it is absent.
  fs::remove_all(documents_);
  fs::create_directories(documents_.parent_path());
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // preparation runs.
  std::ofstream(documents_) << "not a folder";

  const FirstRunReport report = PrepareUserDataFromOlderVersions(true);
  EXPECT_EQ(report.done, std::vector<std::string>{});
  // Exactly one failure is expected because only one kind of data has an old source. Kinds with
  // nothing to take over do not complain about the data folder.
  EXPECT_EQ(report.failures,
            std::vector<std::string>{"JETranslation: the data folder cannot be made"});
  EXPECT_EQ(Text(At(kV19 + "JETranslation/USER/_PellamUser.jau")), "je");
  EXPECT_EQ(Text(root_ / "user/Pellam21"), "a file where the data folder goes");
  fs::remove(documents_);
}

// Stands in for the real starter: availability is fixed by the constructor and each start is
// recorded instead of carried out. Starting reports success every time, so these tests do not
// cover a start that fails.
class RecordingStarter : public AppletStarter {
 public:
  explicit RecordingStarter(bool installed) : installed_(installed) {}
  bool IsServerAvailable(std::u16string_view progid) override {
    asked = std::u16string(progid);
    return installed_;
  }
  bool StartApplet(LONG command, std::u16string_view text) override {
    // The text is kept as UTF-8 so that it can be compared with path strings directly.
    commands.push_back({command, ToUtf8(text)});
    return true;
  }
  std::u16string asked;
  std::vector<std::pair<LONG, std::string>> commands;

 private:
  bool installed_;
};

TEST_F(FirstRunTest, HandOffGivesTheConverterExactlyTheOldFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    std::vector<std::string> present;
    std::vector<std::string> handed;  // joined by "|" in this order
  };
  // The layout of the memory outranks the version: 7.0's "USER/tm2_usr" file is handed on although
  // 19.0 has one in the older "tm2_usr" place. What the user has is judged by the current names,
  // so "UserDict.am2" holds back an old "UserDict.amb".
  const Case cases[] = {
      {"example dictionary and Japanese-English dictionary, two paths",
       {kV7 + "EWAmbBrowser/UserDict.amb", kV7 + "JETranslation/USER/_PellamUser.jud"},
       {},
       {kV7 + "EWAmbBrowser/UserDict.amb", kV7 + "JETranslation/USER/_PellamUser.jud"}},
      {"the newer of two dictionaries",
       {kV7 + "JETranslation/USER/_PellamUser.jud", kV19 + "JETranslation/USER/_PellamUser.jud"},
       {},
       {kV19 + "JETranslation/USER/_PellamUser.jud"}},
      {"the dictionary's older names, the one tested is handed on",
       {kV7 + "JETranslation/PellamUser.jud"},
       {},
       {kV7 + "JETranslation/PellamUser.jud"}},
      {"the memory's current and older layouts",
       {kV7 + "JETranslation/tm2_usr/_PellamUser.tmd",
        kV7 + "JETranslation/tm2_usr/PellamUser.tmd"},
       {},
       {kV7 + "JETranslation/tm2_usr/_PellamUser.tmd"}},
      {"the memory's current layout wins over the older one",
       {kV7 + "JETranslation/USER/tm2_usr/_PellamUser.tmd",
        kV19 + "JETranslation/tm2_usr/_PellamUser.tmd"},
       {},
       {kV7 + "JETranslation/USER/tm2_usr/_PellamUser.tmd"}},
      {"what the user has is not handed",
       {kV7 + "EWAmbBrowser/UserDict.amb", kV7 + "JETranslation/USER/_PellamUser.jud",
        kV7 + "JETranslation/USER/tm2_usr/_PellamUser.tmd"},
       {"AmbBrowser/UserDict.am2", "JETranslation/USER/_PellamUser.jau",
        "JETranslation/USER/tm_usr/_PELLAMUSER.jeuam"},
       {}},
      {"the earliest edition is never searched", {kV1 + "EWAmbBrowser/UserDict.amb"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Every source gets the same dictionary bytes, whatever its extension, so the expected choice
    // can depend on the path alone.
    for (const std::string& source : c.sources) Put(source, OldDictionary(u"語"));
    for (const std::string& mine : c.present) Put(kData + mine, "mine");

    // A new starter for each case keeps commands recorded by an earlier one out of the counts
    // below.
    RecordingStarter starter(true);
    const FirstRunReport report = HandOffOldDictionaries(true, starter);
    EXPECT_EQ(report.failures, std::vector<std::string>{});
    std::vector<std::string> paths;
    std::string list;
    for (const std::string& source : c.handed) {
      paths.push_back(At(source).string());
      // The separator goes between paths only: one path stands alone, two become "first|second".
      list += (list.empty() ? "" : "|") + At(source).string();
    }
    // Neither side is sorted here, unlike in the copying tests, so the order in which files are
    // handed on is part of what is checked.
    EXPECT_EQ(report.done, paths);
    if (c.handed.empty()) {
      EXPECT_TRUE(starter.commands.empty()) << "an empty list starts nothing";
    } else {
      EXPECT_EQ(starter.asked, kUserDataConverterProgId);
      // All the paths must travel in a single start. The ASSERT also protects the access to
      // commands[0] that follows.
      ASSERT_EQ(starter.commands.size(), 1u);
      EXPECT_EQ(starter.commands[0], (std::pair<LONG, std::string>{0, list}));
      for (const std::string& source : c.handed) {
        // The folder is expected for Japanese-English data alone, so the example dictionary's path
        // is passed over.
        if (source.find("JETranslation") != std::string::npos) {
          EXPECT_TRUE(fs::is_directory(root_ / kData / "JETranslation")) << "its folder is made";
        }
      }
    }
    for (const std::string& source : c.sources) {
      EXPECT_EQ(Text(At(source)), OldDictionary(u"語")) << "old files stay";
    }
  }
}

TEST_F(FirstRunTest, HandOffWithoutConverterStartsNothingAndSaysSo) {
  Put(kV19 + "JETranslation/USER/_PellamUser.jud", "je");
  RecordingStarter starter(false);
  const FirstRunReport report = HandOffOldDictionaries(true, starter);
  EXPECT_TRUE(starter.commands.empty());
  EXPECT_EQ(report.done, std::vector<std::string>{});
  EXPECT_EQ(report.failures, std::vector<std::string>{
                                 "P21UserDataConvert.Application: the converter is not installed"});

  // A name holding the list's separator cannot be handed on.
  fs::remove_all(root_ / "old");
  Put(kV19 + "JETranslation/USER/_PellamUser.jud", "je");
  // The tree is built under "old" and then renamed, because the path constants know no other base.
  // The registry has to be pointed at the new name afterwards, or the search would look in a
  // folder that is gone.
  fs::rename(root_ / "old", root_ / "o|d");
  SetOldBase(root_ / "o|d");
  RecordingStarter installed(true);
  const FirstRunReport separated = HandOffOldDictionaries(true, installed);
  // The only file found has the separator in its path, so the list stays empty and nothing is
  // started even though the converter is available.
  EXPECT_TRUE(installed.commands.empty());
  ASSERT_EQ(separated.failures.size(), 1u);
  EXPECT_NE(separated.failures[0].find("the name holds \"|\""), std::string::npos);
}

// The converter counts as installed when the program file its class
// registers exists.
TEST_F(FirstRunTest, ServerIsAvailableWhenItsRegisteredFileExists) {
  // The content is plain text, since availability depends on the file being there and not on its
  // being runnable.
  Put("user/bin/P21UserDataConverter", "program");
  const std::string program = At("user/bin/P21UserDataConverter").string();
  struct Case {
    const char* name;
    std::optional<std::string> local;
    std::optional<std::string> inproc;
    bool available;
  };
  // Surrounding quotes are taken off, but arguments are not: with " -Embedding" the whole text is
  // taken as a file name, which does not exist. The lone quote checks that a value too short to
  // hold a quoted path is handled.
  const Case cases[] = {
      {"plain path", program, std::nullopt, true},
      {"quoted path", "\"" + program + "\"", std::nullopt, true},
      {"path with arguments", program + " -Embedding", std::nullopt, false},
      {"missing file", program + ".gone", std::nullopt, false},
      {"in-process server only", std::nullopt, program, true},
      {"no server key", std::nullopt, std::nullopt, false},
      {"a lone quote", "\"", std::nullopt, false},
  };
  const std::u16string class_key = u"Software\\Classes\\CLSID\\" + std::u16string(kClass);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clear removes the previous case's server keys, which would otherwise answer for this one. It
    // leaves the folders alone, so the program file put in place above stays.
    Clear();
    // The ProgID leads to the class id, and the server keys are then read below that class. This
    // link is therefore written for each case, including the one without a server key.
    SetString(HKEY_CURRENT_USER, u"Software\\Classes\\P21UserDataConvert.Application\\CLSID", u"",
              ToUtf8(kClass));
    if (c.local) SetString(HKEY_CURRENT_USER, class_key + u"\\LocalServer32", u"", *c.local);
    if (c.inproc) SetString(HKEY_CURRENT_USER, class_key + u"\\InprocServer32", u"", *c.inproc);
    ComServerStarter starter;
    EXPECT_EQ(starter.IsServerAvailable(kUserDataConverterProgId), c.available);
  }
  // This starter is new and has not been asked about any server, so it has nothing to start and
  // must refuse.
  ComServerStarter never_asked;
  EXPECT_FALSE(never_asked.StartApplet(0, u"x")) << "only a server found available is started";
}

}  // namespace
}  // namespace pellam::tools::startup
