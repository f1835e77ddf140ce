/*
 * Checks the extension lists and the program preferences against the real registry of the current
 * user. The fixture deletes both subtrees before and after each test, so a test starts from
 * missing values and sees the defaults. The tests then write through the preference classes and
 * look at the raw keys, or damage the raw keys and read through the classes.
 */
#include <gtest/gtest.h>

#include "batch/documents/html_prefs_file.h"
#include "batch/documents/vantrel_pref_file.h"
#include "platform/registry/reg_key.h"

namespace pellam::batch {
namespace {

constexpr std::u16string_view kHtmlKey =
    u"Software\\Halvorn_Corp\\PellamV21\\CommonPreferences\\HTML";

class BatchPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // Runs before a test as well, because an interrupted run may have left values behind. The delete
  // results are dropped since a missing subtree is already the wanted state.
  static void Clear() {
    if (auto key =
            RegKey::Open(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp\\PellamV21", KEY_ALL_ACCESS)) {
      (void)key->DeleteTree(u"CommonPreferences\\HTML");
      (void)key->DeleteTree(u"Vantrel");
    }
  }
};

TEST_F(BatchPrefsTest, AFreshProfileGetsTheDefaultListsWritten) {
  const ExtensionLists lists = HtmlPrefsFile().ReadExtensionLists(false);
  const std::vector<std::string> defaults = {"htm", "html", "asp", "aspx", "shtm", "shtml"};
  EXPECT_EQ(lists.html, defaults);
  EXPECT_TRUE(lists.sgml.empty());
  auto key = RegKey::Open(HKEY_CURRENT_USER, kHtmlKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadDword(u"HTMLFileListWasSaved"), 1u);
  // Value names count from 0, so the sixth default is number 5.
  EXPECT_EQ(key->ReadString(u"HTMLExtension_5"), u"shtml");
}

TEST_F(BatchPrefsTest, ListsAreReadUpToAGapAndSavedWithoutOne) {
  HtmlPrefsFile prefs;
  prefs.WriteExtensionLists({{"a", "b", "c", "d"}, {"s"}});
  {
    auto key = RegKey::Open(HKEY_CURRENT_USER, kHtmlKey, KEY_ALL_ACCESS);
    // Leaves numbers 0, 1 and 3. Reading stops at the missing 2, so "d" is not found although its
    // value is still there.
    ASSERT_EQ(key->DeleteValue(u"HTMLExtension_2"), ERROR_SUCCESS);
  }
  ExtensionLists lists = prefs.ReadExtensionLists(false);
  EXPECT_EQ(lists.html, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(lists.sgml, (std::vector<std::string>{"s"}));
  // A shorter list must also remove the old higher numbers; otherwise "b" at number 1 would follow
  // "x" on the next read.
  prefs.WriteExtensionLists({{"x"}, {}});
  auto key = RegKey::Open(HKEY_CURRENT_USER, kHtmlKey);
  EXPECT_FALSE(key->ReadString(u"HTMLExtension_1"));
  EXPECT_FALSE(key->ReadString(u"SGMLExtension_0"));
  EXPECT_EQ(prefs.ReadExtensionLists(false).html, (std::vector<std::string>{"x"}));
  EXPECT_EQ(prefs.ReadExtensionLists(true).html.size(), 6u);
}

TEST_F(BatchPrefsTest, ExtensionsMatchIgnoringAsciiCaseOnly) {
  const std::vector<std::string> list = {"htm", "ÿhtml"};
  EXPECT_TRUE(IsOnExtensionList(".HTM", list));
  EXPECT_TRUE(IsOnExtensionList("Htm", list));
  // The first letters are a case pair outside ASCII, and the rest would match, so they alone make
  // this fail.
  EXPECT_FALSE(IsOnExtensionList("ŸHTML", list));
  EXPECT_FALSE(IsOnExtensionList("ht", list));
}

TEST_F(BatchPrefsTest, SettingsOfTheWrongTypeReadAsTheirDefault) {
  VantrelPrefFile prefs;
  EXPECT_FALSE(prefs.ReadBool(vantrel_pref::kStartTranslationInList, false));
  // Stores text where a number is expected; the read must fall back to the default and not parse
  // the "1".
  ASSERT_EQ(prefs.SetString(vantrel_pref::kStartTranslationInList, "1"), ERROR_SUCCESS);
  EXPECT_FALSE(prefs.ReadBool(vantrel_pref::kStartTranslationInList, false));
  ASSERT_EQ(prefs.SetDWORD(vantrel_pref::kCreatePartialOutputOnErrors, 0), ERROR_SUCCESS);
  // A second object reads what the first one stored, so the value comes from the registry and not
  // from the object.
  EXPECT_FALSE(VantrelPrefFile().ReadBool(vantrel_pref::kCreatePartialOutputOnErrors,
                                          vantrel_pref::kCreatePartialOutputDefault));
  EXPECT_EQ(prefs.ReadText(vantrel_pref::kSaveTranslationFolder, "none"), "none");
  EXPECT_TRUE(RegKey::Open(HKEY_CURRENT_USER,
                           u"Software\\Halvorn_Corp\\PellamV21\\Vantrel\\Vantrel Preferences"));
}

}  // namespace
}  // namespace pellam::batch
