/*
 * These tests run the folder lookup against a real registry and real directories. The fixture
 * empties the product keys and the folders around each test, and a test then writes the values it
 * needs and compares the resulting path with what exists on disk. Some tests just compute paths,
 * others create them, and the difference matters: computing must leave the disk untouched. Paths
 * are compared as strings, so separators and their number count too.
 */
#include "common/paths/user_data_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;

// Holds a scratch folder for chosen bases, the documents folder used as the fallback, and the
// environment variables a test has hidden. Tests share the registry and the environment, so both
// are put back in TearDown.
class UserDataPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear();
    // The process id keeps test programs running at the same time out of each other's folders.
    scratch_ = fs::temp_directory_path() / ("userpaths-" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
    documents_ = ShellFolderPath(ShellFolder::kPersonal);
    // Starting without a documents folder lets a test tell whether the code under test created it.
    fs::remove_all(documents_);
  }
  void TearDown() override {
    RestoreShellFolders();
    Clear();
    fs::remove_all(scratch_);
    fs::remove_all(documents_);
  }
  // Removes every version's keys.
  static void Clear() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (const char16_t* company :
           {u"SOFTWARE\\Halvorn_Corp", u"SOFTWARE\\Halvorn", u"SOFTWARE\\Halvorn Corp."}) {
        RegDeleteTree(root, company);
      }
    }
  }
  // Writes below the current product's key, the one the functions read when no index is given.
  static void Set(HKEY root, std::u16string_view name, const std::string& value) {
    SetAt(root, kProductInfoKey, name, value);
  }
  static void SetAt(HKEY root, std::u16string_view key_path, std::u16string_view name,
                    const std::string& value) {
    auto key = RegKey::Create(root, key_path);
    // A failed ASSERT leaves just this helper, not the test that called it; the test goes on and
    // fails at its own checks.
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteString(name, ToUtf16(value)), ERROR_SUCCESS);
  }
  // Hides every folder the environment names, as on a desktop whose shell
  // knows no documents folder; the registry is already open by then.
  void HideShellFolders() {
    for (const char* name : {"PELLAM_HOME", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      // The value is recorded once per variable. A second call before a restore would otherwise
      // find the variable unset and overwrite the original with nullopt.
      if (!hidden_.contains(name))
        hidden_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
  }
  void RestoreShellFolders() {
    for (const auto& [name, value] : hidden_) {
      // A variable that was not set to begin with holds nullopt and simply stays unset.
      if (value) setenv(name.c_str(), value->c_str(), 1);
    }
    // Emptying the map lets the next HideShellFolders record fresh values, and makes a repeated
    // restore do nothing.
    hidden_.clear();
  }

  fs::path scratch_;
  fs::path documents_;
  std::map<std::string, std::optional<std::string>> hidden_;
};

TEST_F(UserDataPathsTest, UserRootWithMachineRelativePath) {
  const std::string root = (scratch_ / "F").string();
  Set(HKEY_CURRENT_USER, u"UserPathRoot", root);
  Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", "R\\S");
  const std::string folder = GetUserDataFolder("JCtTranslation\\TMA");
  // The result is user root, machine-relative path and sub-folder in a row: root + "/", then "R\S"
  // as "R/S/", then the sub-folder with its backslash turned into a slash.
  EXPECT_EQ(folder, root + "/R/S/JCtTranslation/TMA");
  EXPECT_TRUE(fs::is_directory(folder)) << "every missing folder is created";
}

TEST_F(UserDataPathsTest, FallsBackToTheDocumentsFolder) {
  // Without the per-user root the documents folder is the base.
  Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", "R");
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), (documents_ / "R" / "JCtTranslation").string());
  // Without the per-machine relative path: documents folder + sub.
  Clear();
  Set(HKEY_CURRENT_USER, u"UserPathRoot", (scratch_ / "F").string());
  // A missing relative path makes CreateUserDataFolder fail for the chosen base and for the
  // documents folder alike. GetUserDataFolder then builds its own last resort, which has no
  // relative part, so neither "F" nor "R" appears.
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), (documents_ / "JCtTranslation").string());
  EXPECT_TRUE(fs::is_directory(documents_ / "JCtTranslation"));
}

TEST_F(UserDataPathsTest, LongRootIsReadWhole) {
  // Two components of 200 characters push the root past 400 while each one is still short enough
  // to be a folder name.
  std::string root = (scratch_ / std::string(200, 'a') / std::string(200, 'b')).string();
  Set(HKEY_CURRENT_USER, u"UserPathRoot", root);
  // An empty value differs from a missing one: it counts as a relative path of no length, so the
  // chosen base is still used.
  Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", "");
  EXPECT_EQ(ReadUserBaseFolder(), root + "/");
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), root + "/JCtTranslation");
}

TEST_F(UserDataPathsTest, UncreatableFoldersFallBackThenGiveEmpty) {
  std::ofstream(scratch_ / "file") << "not a folder";
  Set(HKEY_CURRENT_USER, u"UserPathRoot", (scratch_ / "file").string());
  Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", "R");
  // The chosen base is a regular file, so creating folders there fails and the same relative path
  // is tried below the documents folder.
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), (documents_ / "R" / "JCtTranslation").string());
  fs::remove_all(documents_);
  // The parent must exist, or the stream below could not create the file that blocks the documents
  // folder.
  fs::create_directories(documents_.parent_path());
  std::ofstream(documents_) << "not a folder either";
  // With both bases blocked, the last resort below the documents folder fails as well, and the
  // path is cleared.
  EXPECT_EQ(GetUserDataFolder("JCtTranslation"), "");
}

// Each version index reads its own keys: rows 0 and 5 share this product's
// key, only some rows have an install folder, row 22 reads three other places.
TEST_F(UserDataPathsTest, VersionTableReadsEachRowsKeys) {
  struct Row {
    int index;
    std::u16string user_key, user_value, data_key, data_value, install_key, install_value;
  };
  // The keys are written out here instead of being taken from ProductVersionKeys, so a wrong entry
  // in that function cannot confirm itself.
  const std::u16string current = u"SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo";
  auto product = [](const std::u16string& name) {
    return u"SOFTWARE\\Halvorn_Corp\\" + name + u"\\ProductInfo";
  };
  auto row = [](int index, const std::u16string& key, bool install) {
    // An empty install key marks a row that must report no install folder.
    return Row{index,           key, u"UserPathRoot", key, u"UserPathRoot", install ? key : u"",
               u"InstallFolder"};
  };
  std::vector<Row> rows = {
      row(0, current, true),
      row(1, product(u"ZentovaV6"), true),
      row(2, product(u"ZentovaV5"), true),
      row(3, product(u"ZentovaV4"), true),
      row(4, u"SOFTWARE\\Halvorn\\HNPro\\ProductInfo", true),
      row(5, current, false),
  };
  // Index and version add up to 26: row 6 is PellamV20 and row 19 is PellamV7. Of these, just rows
  // 18 and 19 (V8 and V7) read an install folder.
  for (int index = 6; index <= 19; ++index) {
    rows.push_back(
        row(index, product(u"PellamV" + ToUtf16(std::to_string(26 - index))), index >= 18));
  }
  rows.push_back(row(20, u"SOFTWARE\\Halvorn Corp.\\PellamV6Multi\\ProductInfo", true));
  rows.push_back(row(21, u"SOFTWARE\\Halvorn Corp.\\PellamV6\\ProductInfo", true));
  rows.push_back(Row{22, u"Software\\Halvorn\\PellamIP", u"UserPathRoot",
                     u"SOFTWARE\\Halvorn\\Application Data", u"PellamIP",
                     u"SOFTWARE\\Halvorn\\InstallFolder", u"Pellam"});
  // Every place holds a value naming that place, so a row reading the wrong
  // key gives a wrong name; install folders are written for every row.
  auto tag = [](const std::u16string& key, const std::u16string& value) {
    // The readers turn backslashes into slashes, so the tag is stored with slashes and comes back
    // unchanged apart from the separator at its end.
    std::string text = ToUtf8(key + u"\\" + value);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
  };
  // All rows are written before the first one is read, so a row looking in the wrong place finds
  // another row's name there. Rows 0 and 5 write identical values to their shared key and do not
  // disturb each other.
  for (const Row& r : rows) {
    // The prefixes "/user/", "data/" and "/install/" also show which root and which kind of value
    // an answer came from.
    SetAt(HKEY_CURRENT_USER, r.user_key, r.user_value, "/user/" + tag(r.user_key, r.user_value));
    SetAt(HKEY_LOCAL_MACHINE, r.data_key, r.data_value, "data/" + tag(r.data_key, r.data_value));
    SetAt(HKEY_LOCAL_MACHINE, r.index == 22 ? r.install_key : r.data_key, r.install_value,
          "/install/" + tag(r.index == 22 ? r.install_key : r.data_key, r.install_value));
  }
  // A version added to the product table without a row here stops the test.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kVersionCount));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(ReadUserBaseFolder(r.index), "/user/" + tag(r.user_key, r.user_value) + "/");
    EXPECT_EQ(ReadUserPathRootOfVersion(r.index), "data/" + tag(r.data_key, r.data_value) + "/");
    if (r.install_key.empty()) {
      // A value does lie under this row's data key, so nullopt shows that it is ignored and not
      // merely absent.
      EXPECT_EQ(ReadInstallFolderOfVersion(r.index), std::nullopt);
    } else {
      EXPECT_EQ(ReadInstallFolderOfVersion(r.index),
                "/install/" + tag(r.install_key, r.install_value) + "/");
    }
  }
  // The two indexes just outside the table, one on each side, must be refused by every reader.
  for (int index : {-1, kVersionCount}) {
    EXPECT_FALSE(ProductVersionKeys(index));
    EXPECT_EQ(ReadUserBaseFolder(index), std::nullopt);
    EXPECT_EQ(ReadUserPathRootOfVersion(index), std::nullopt);
    EXPECT_EQ(ReadInstallFolderOfVersion(index), std::nullopt);
    EXPECT_EQ(GetShellFolderPath(kFolderPersonal, index), std::nullopt);
  }
}

TEST_F(UserDataPathsTest, FolderValuesEndWithOneSeparator) {
  // The last row uses a value of 301 characters, to show that long values are neither cut nor left
  // without their separator.
  const std::string long_value = "/" + std::string(300, 'x');
  const struct {
    const char* value;
    std::string expected;
  } cases[] = {
      {"/d/Data", "/d/Data/"},
      {"/d/Data/", "/d/Data/"},
      {"\\d\\Data\\", "/d/Data/"},
      {"", ""},
      {long_value.c_str(), long_value + "/"},
  };
  // The same value goes to all three places, since the three readers must normalize alike. An
  // empty value stays empty; a separator added to it would name the root folder.
  for (const auto& c : cases) {
    Set(HKEY_CURRENT_USER, u"UserPathRoot", c.value);
    Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", c.value);
    Set(HKEY_LOCAL_MACHINE, u"InstallFolder", c.value);
    EXPECT_EQ(ReadUserBaseFolder(), c.expected) << c.value;
    EXPECT_EQ(ReadUserPathRootOfVersion(), c.expected) << c.value;
    EXPECT_EQ(ReadInstallFolderOfVersion(), c.expected) << c.value;
  }
  // With the keys gone the answer is nullopt, which callers can tell from the empty string of an
  // empty value.
  Clear();
  EXPECT_EQ(ReadUserBaseFolder(), std::nullopt) << "a missing value is no folder";
  EXPECT_EQ(ReadUserPathRootOfVersion(), std::nullopt);
  EXPECT_EQ(ReadInstallFolderOfVersion(), std::nullopt);
}

// The base folder is the chosen one, else the documents folder, else the
// version's install folder; each must be absolute.
TEST_F(UserDataPathsTest, DataPathFallbacks) {
  const std::string docs = documents_.string() + "/";
  const std::string rel = "Halvorn_Corp\\Pellam2020\\21.0\\";
  const std::string rel_native = "Halvorn_Corp/Pellam2020/21.0/";
  using Value = std::optional<std::string>;
  // For base, relative and install an unset value means that nothing is written to the registry;
  // for shell and expected it means that no path may come back. In the first row "/b/Data" gains a
  // separator and is followed by the relative path and the sub-folder. Row 10 does have an install
  // value written, yet expects nothing, because that version reads none.
  const struct Case {
    const char* name;
    int index;
    Value base, relative, install;
    bool shell_named;
    Value shell;     // GetShellFolderPath(5, index)
    Value expected;  // GetUserDataPath("EJTranslation", index)
  } cases[] = {
      {"chosen base", 0, "/b/Data", rel, {}, true, docs, "/b/Data/" + rel_native + "EJTranslation"},
      {"no chosen base", 0, {}, rel, {}, true, docs, docs + rel_native + "EJTranslation"},
      {"empty chosen base", 0, "", rel, {}, true, docs, docs + rel_native + "EJTranslation"},
      {"relative chosen base", 0, "Data", rel, {}, true, docs, docs + rel_native + "EJTranslation"},
      {"no relative data path", 0, "/b/Data", {}, {}, true, docs, {}},
      {"empty relative data path", 0, {}, "", {}, true, docs, docs + "EJTranslation"},
      {"install folder stands in",
       0,
       {},
       rel,
       "/opt/pellam",
       false,
       "/opt/pellam/",
       "/opt/pellam/" + rel_native + "EJTranslation"},
      {"chosen base needs no shell", 0, "/b", rel, "/opt/pellam", false, "/opt/pellam/",
       "/b/" + rel_native + "EJTranslation"},
      {"no install folder", 0, {}, rel, {}, false, {}, {}},
      {"relative install folder", 0, {}, rel, "pellam", false, {}, {}},
      {"row without install folder", 10, {}, rel, "/opt/v16", false, {}, {}},
      {"older row with install folder",
       18,
       {},
       rel,
       "/opt/v8",
       false,
       "/opt/v8/",
       "/opt/v8/" + rel_native + "EJTranslation"},
      {"oldest versions", 22, "/old", "IP", "/opt/ip", false, "/opt/ip/", "/old/IP/EJTranslation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have hidden the shell folders, so each case starts with the
    // environment and the registry reset.
    RestoreShellFolders();
    Clear();
    // The values are placed with the product table itself; that the table is right is checked by
    // VersionTableReadsEachRowsKeys.
    const VersionKeys keys = *ProductVersionKeys(c.index);
    if (c.base) SetAt(HKEY_CURRENT_USER, keys.user_root_key, keys.user_root_value, *c.base);
    if (c.relative) {
      SetAt(HKEY_LOCAL_MACHINE, keys.data_path_key, keys.data_path_value, *c.relative);
    }
    // Also where a row that reads no install folder would have kept one.
    if (c.install) {
      SetAt(HKEY_LOCAL_MACHINE, keys.install_key.empty() ? keys.data_path_key : keys.install_key,
            keys.install_value, *c.install);
    }
    if (!c.shell_named) HideShellFolders();
    EXPECT_EQ(GetShellFolderPath(kFolderPersonal, c.index), c.shell);
    EXPECT_EQ(GetUserDataPath("EJTranslation", c.index), c.expected);
  }
  // The last case left the shell folders hidden, and the comparison with ShellFolderPath below
  // needs them named again.
  RestoreShellFolders();
  EXPECT_FALSE(fs::exists(documents_)) << "computing a path creates nothing";
  EXPECT_EQ(GetShellFolderPath(kFolderAppData),
            ShellFolderPath(ShellFolder::kAppData).string() + "/");
  EXPECT_EQ(GetShellFolderPath(7), std::nullopt) << "an id without a folder";
}

TEST_F(UserDataPathsTest, CreatesUnderTheCurrentProductsBase) {
  const std::string root = (scratch_ / "F").string();
  Set(HKEY_CURRENT_USER, u"UserPathRoot", root);
  Set(HKEY_LOCAL_MACHINE, u"UserPathRoot", "R");
  // Index 6 is version 20. It gets a base of its own, "old", which must play no part in what
  // follows.
  const VersionKeys v20 = *ProductVersionKeys(6);
  SetAt(HKEY_CURRENT_USER, v20.user_root_key, v20.user_root_value, (scratch_ / "old").string());
  SetAt(HKEY_LOCAL_MACHINE, v20.data_path_key, v20.data_path_value, "R20\\");

  // An older version's data path is made under this product's base folder.
  EXPECT_EQ(CreateUserDataFolder("JETranslation", 6), root + "/R20/JETranslation");
  EXPECT_TRUE(fs::is_directory(root + "/R20/JETranslation"));
  // Version 20 supplies its relative path "R20" and nothing else; its own base is not created.
  EXPECT_FALSE(fs::exists(scratch_ / "old"));

  const std::string app_data = ShellFolderPath(ShellFolder::kAppData).string();
  // For application data the chosen base does not matter: the path is that folder, then the
  // current relative path "R", then the sub-folder.
  EXPECT_EQ(CreateUserDataFolderUnder(kFolderAppData, "OEMailTrans"), app_data + "/R/OEMailTrans");
  EXPECT_TRUE(fs::is_directory(app_data + "/R/OEMailTrans"));

  // A chosen base that cannot hold folders gives way to the documents folder.
  std::ofstream(scratch_ / "file") << "not a folder";
  Set(HKEY_CURRENT_USER, u"UserPathRoot", (scratch_ / "file").string());
  EXPECT_EQ(CreateUserDataFolder("JETranslation"), documents_.string() + "/R/JETranslation");
  EXPECT_TRUE(fs::is_directory(documents_ / "R" / "JETranslation"));
  Set(HKEY_CURRENT_USER, u"UserPathRoot", "");
  // The empty sub-folder leaves the separator of "R/" at the end. GetUserDataFolder would strip
  // it; CreateUserDataFolder does not.
  EXPECT_EQ(CreateUserDataFolder(""), documents_.string() + "/R/") << "an empty base is no base";
  EXPECT_EQ(CreateUserDataFolder("x", kVersionCount), std::nullopt);
}

TEST_F(UserDataPathsTest, FolderChain) {
  const std::string base = scratch_.string();
  // The trailing backslash yields an empty last component, which the walk must skip.
  EXPECT_TRUE(CreateFolderChain(base, "a\\b\\"));
  EXPECT_TRUE(fs::is_directory(scratch_ / "a" / "b"));
  EXPECT_TRUE(CreateFolderChain(base, "a\\b")) << "an existing chain";
  EXPECT_TRUE(CreateFolderChain(base, ""));
  // Repeating the chain and passing an empty one both succeed without adding anything.
  EXPECT_TRUE(fs::is_empty(scratch_ / "a" / "b"));

  // A file where a folder should be is no folder.
  std::ofstream(scratch_ / "a" / "file") << "not a folder";
  // The file is the last component here and a middle one in the next check; both must fail.
  EXPECT_FALSE(CreateFolderChain(base, "a\\file"));
  EXPECT_FALSE(CreateFolderChain(base, "a\\file\\d"));
  // A component that cannot be made stops the walk; those made before stay.
  EXPECT_FALSE(CreateFolderChain(base, "p\\q\\" + std::string(300, 'n') + "\\r"));
  EXPECT_TRUE(fs::is_directory(scratch_ / "p" / "q"));
  // Nothing of the tail may land in q: the walk ends at the 300-character name and does not skip
  // ahead to r.
  EXPECT_TRUE(fs::is_empty(scratch_ / "p" / "q"));
}

TEST_F(UserDataPathsTest, ModuleFolder) {
  const std::string folder = ModuleFolderPathA();
  EXPECT_TRUE(fs::is_directory(folder));
  // The folder comes without a trailing separator, so exactly one is put before the name.
  EXPECT_EQ(ModuleFolderPathA("x.txt"), folder + "/x.txt");
}

}  // namespace
}  // namespace pellam::engine
