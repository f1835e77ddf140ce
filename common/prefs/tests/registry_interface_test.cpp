// Typed access over the key holders: reads refuse values of other types,
// writers report failures, the held key survives accesses and detaching.
#include <gtest/gtest.h>

#include "common/prefs/common_prefs_file.h"
#include "common/prefs/pref_file.h"
#include "common/prefs/registry_interface_on_key.h"
#include "common/prefs/translation_engine_prefs_file.h"

namespace pellam {
namespace {

// Lies below Software\PellamTest, the tree that TearDown deletes.
constexpr std::u16string_view kTestKey = u"Software\\PellamTest\\Prefs";

// Tests work on the real per-user registry. Deleting the whole tree after each one keeps its
// values from reaching the next.
class RegistryInterfaceTest : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteTree(HKEY_CURRENT_USER, u"Software\\PellamTest"); }
  static RegKey TestKey() { return *RegKey::Create(HKEY_CURRENT_USER, kTestKey); }
};

// Stores one value of each kind and tries three typed reads on each. The preset "untouched" and 99
// would reveal a refused read that still wrote to its output.
TEST_F(RegistryInterfaceTest, ReadsOnlyValuesOfTheirType) {
  RegKey raw = TestKey();
  ASSERT_EQ(raw.WriteString(u"sz", u"text"), ERROR_SUCCESS);
  // Also text, but of another type, so GetString has to refuse it.
  ASSERT_EQ(raw.WriteString(u"expand", u"%HOME%", REG_EXPAND_SZ), ERROR_SUCCESS);
  ASSERT_EQ(raw.WriteDword(u"dword", 7), ERROR_SUCCESS);
  ASSERT_EQ(raw.WriteBinary(u"bin", std::vector<BYTE>{1, 2, 3}), ERROR_SUCCESS);
  ASSERT_EQ(raw.WriteBinary(u"empty", std::span<const BYTE>()), ERROR_SUCCESS);
  RegistryInterfaceOnKey prefs(std::move(raw));

  struct Case {
    const char* name;
    bool string, dword, binary;
  } cases[] = {
      {"sz", true, false, false},     {"expand", false, false, false},
      {"dword", false, true, false},  {"bin", false, false, true},
      {"empty", false, false, false}, {"missing", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "untouched";
    DWORD number = 99;
    EXPECT_EQ(prefs.GetString(c.name, text), c.string);
    if (!c.string) EXPECT_EQ(text, "untouched");
    EXPECT_EQ(prefs.ReadDWORD(c.name, number), c.dword);
    if (!c.dword) EXPECT_EQ(number, 99u);
    EXPECT_EQ(prefs.GetBinary(c.name).has_value(), c.binary);
  }
  bool flag = false;
  EXPECT_TRUE(prefs.GetBool("dword", flag));
  // The stored number is 7, so this shows that any nonzero value reads as true, not just 1.
  EXPECT_TRUE(flag);
  EXPECT_EQ(*prefs.GetBinary("bin"), (std::vector<BYTE>{1, 2, 3}));
}

// Non-ASCII names and text check the UTF-8 to UTF-16 conversion in both directions.
TEST_F(RegistryInterfaceTest, WritesRoundTripAndEmptyTextIsAValue) {
  RegistryInterfaceOnKey prefs(TestKey());
  EXPECT_EQ(prefs.SetString("s", ""), ERROR_SUCCESS);
  EXPECT_EQ(prefs.SetString("日本", "値"), ERROR_SUCCESS);
  EXPECT_EQ(prefs.SetDWORD("d", 0), ERROR_SUCCESS);
  std::string text = "x";
  EXPECT_TRUE(prefs.GetString("s", text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(prefs.GetString("日本", text));
  EXPECT_EQ(text, "値");
  bool flag = true;
  EXPECT_TRUE(prefs.GetBool("d", flag));
  EXPECT_FALSE(flag);
  // The expected order is that of the writes above, not a sorted one.
  EXPECT_EQ(prefs.EnumValueNames(), (std::vector<std::string>{"s", "日本", "d"}));
  EXPECT_EQ(prefs.DeleteValue("s"), ERROR_SUCCESS);
  // The first delete removed the value, so the second must report it missing.
  EXPECT_EQ(prefs.DeleteValue("s"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryInterfaceTest, WritersReportAKeyThatCannotBeWritten) {
  // Creates the key first, because the read-only open on the next line does not.
  TestKey();
  RegistryInterfaceOnKey held(*RegKey::Open(HKEY_CURRENT_USER, kTestKey, KEY_READ));
  // The key exists but the handle lacks KEY_SET_VALUE, so the write itself fails. The empty holder
  // below fails earlier, in WithKey, which gives the fixed ERROR_FILE_NOT_FOUND.
  EXPECT_NE(held.SetString("s", "v"), ERROR_SUCCESS);
  // Braces are needed: with parentheses this line would declare a function.
  RegistryInterfaceOnKey empty{RegKey()};
  EXPECT_EQ(empty.SetDWORD("d", 1), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(empty.EnumValueNames().empty());
}

TEST_F(RegistryInterfaceTest, HolderKeepsItsKeyAndDetachHandsItBack) {
  RegistryInterfaceOnKey prefs(TestKey());
  ASSERT_EQ(prefs.SetDWORD("a", 1), ERROR_SUCCESS);
  ASSERT_NE(prefs.key(), nullptr);  // still held after an access
  // Moves the key out of the holder, so the value written earlier must still be readable through
  // the detached handle.
  RegKey detached = prefs.Detach();
  EXPECT_EQ(prefs.key(), nullptr);
  EXPECT_EQ(detached.ReadDword(u"a"), 1u);  // the handle was not closed
}

TEST_F(RegistryInterfaceTest, NumberedValuesStopAtTheFirstGap) {
  RegistryInterfaceOnKey prefs(TestKey());
  for (const char* name : {"Item0", "Item1", "Item3"}) ASSERT_EQ(prefs.SetString(name, name), 0);
  // The initial item shows that results are appended: Item0 and Item1 follow it, and Item3 is not
  // reached because Item2 is missing.
  std::vector<std::string> values{"kept"};
  ReadNumberedValues(prefs, "Item", values);
  EXPECT_EQ(values, (std::vector<std::string>{"kept", "Item0", "Item1"}));
  std::vector<std::string> none;
  ReadNumberedValues(prefs, "Other", none);
  EXPECT_TRUE(none.empty());
}

// The product name is inserted after the company, giving PellamTest\PellamV21\Section\Sub. With
// both levels empty the path ends at PellamV21.
TEST_F(RegistryInterfaceTest, PrefFileCreatesItsKeyAndLeavesOutEmptyLevels) {
  {
    PrefFile prefs("PellamTest", "Section", "Sub");
    EXPECT_TRUE(RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\PellamV21\\Section\\Sub"));
    EXPECT_EQ(prefs.SetDWORD("v", 3), ERROR_SUCCESS);
  }
  PrefFile top("PellamTest", "", "");
  ASSERT_EQ(top.SetDWORD("top", 4), ERROR_SUCCESS);
  EXPECT_EQ(RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\PellamV21")->ReadDword(u"top"),
            4u);
}

// Uses the product's own keys, which TearDown does not touch, so the test has to remove its probe
// value itself.
TEST_F(RegistryInterfaceTest, SharedKeysAreCreated) {
  TranslationEnginePrefsFile engines;
  ASSERT_NE(engines.key(), nullptr);
  EXPECT_EQ(engines.SetDWORD("probe", 1), ERROR_SUCCESS);
  CommonPrefsFile common;
  // Opening the engines' key relative to the common one proves that it lies directly below it.
  std::optional<RegKey> below = RegKey::Open(common.key(), u"Translation Engine");
  ASSERT_TRUE(below);
  EXPECT_EQ(below->ReadDword(u"probe"), 1u);
  EXPECT_EQ(engines.DeleteValue("probe"), ERROR_SUCCESS);
}

}  // namespace
}  // namespace pellam
