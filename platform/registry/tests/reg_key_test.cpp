/*
 * Checks the typed key wrapper against the live registry. Values written through one RegKey are
 * read back through another, raw values set by the plain system call are read through the wrapper,
 * and subkeys are listed and deleted. The tests share one subtree of HKEY_CURRENT_USER, which the
 * fixture deletes after each of them, so none may rely on what another wrote.
 */
#include "platform/registry/reg_key.h"

#include <gtest/gtest.h>

namespace {

using pellam::RegKey;

class RegKeyTest : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteTree(HKEY_CURRENT_USER, u"Software\\PellamTest\\RegKey"); }
};

TEST_F(RegKeyTest, TypedValuesRoundTrip) {
  auto key = RegKey::Create(HKEY_CURRENT_USER, u"Software\\PellamTest\\RegKey\\Typed");
  ASSERT_TRUE(key);
  ASSERT_EQ(key->WriteString(u"s", u"ペラム"), ERROR_SUCCESS);
  ASSERT_EQ(key->WriteString(u"e", u"%HOME%", REG_EXPAND_SZ), ERROR_SUCCESS);
  ASSERT_EQ(key->WriteString(u"empty", u""), ERROR_SUCCESS);
  ASSERT_EQ(key->WriteDword(u"d", 0xDEADBEEF), ERROR_SUCCESS);
  ASSERT_EQ(key->WriteQword(u"q", 0x0123456789ABCDEFull), ERROR_SUCCESS);
  ASSERT_EQ(key->WriteMultiString(u"m", {u"one", u"two"}), ERROR_SUCCESS);
  ASSERT_EQ(key->WriteMultiString(u"m0", {}), ERROR_SUCCESS);
  ASSERT_EQ(key->WriteBinary(u"b", std::vector<BYTE>{0, 1, 0}), ERROR_SUCCESS);

  // Opened under another spelling of the same path, so the look-up has to ignore case.
  auto reader = RegKey::Open(HKEY_CURRENT_USER, u"SOFTWARE\\pellamtest\\regkey\\typed");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->ReadString(u"s"), u"ペラム");
  EXPECT_EQ(reader->ReadString(u"e"), u"%HOME%");
  EXPECT_EQ(reader->ReadString(u"empty"), u"");
  EXPECT_EQ(reader->ReadDword(u"d"), 0xDEADBEEFu);
  EXPECT_EQ(reader->ReadQword(u"q"), 0x0123456789ABCDEFull);
  EXPECT_EQ(reader->ReadMultiString(u"m"), (std::vector<std::u16string>{u"one", u"two"}));
  EXPECT_EQ(reader->ReadMultiString(u"m0"), std::vector<std::u16string>{});
  EXPECT_EQ(reader->ReadBinary(u"b"), (std::vector<BYTE>{0, 1, 0}));
  // A string is stored with its NUL, as the system call's readers expect.
  EXPECT_EQ(reader->ReadBinary(u"s")->size(), 8u);

  // A value of another type, or missing, reads as nothing.
  EXPECT_EQ(reader->ReadDword(u"s"), std::nullopt);
  EXPECT_EQ(reader->ReadString(u"d"), std::nullopt);
  // A DWORD is not widened: four stored bytes are no QWORD.
  EXPECT_EQ(reader->ReadQword(u"d"), std::nullopt);
  EXPECT_EQ(reader->ReadString(u"missing"), std::nullopt);
  EXPECT_EQ(reader->ReadBinary(u"missing"), std::nullopt);

  // Opened for reading only.
  EXPECT_EQ(reader->WriteDword(u"d", 1), ERROR_ACCESS_DENIED);
  // Value names come back in the order they were written, not sorted.
  EXPECT_EQ(reader->ValueNames(),
            (std::vector<std::u16string>{u"s", u"e", u"empty", u"d", u"q", u"m", u"m0", u"b"}));
}

TEST_F(RegKeyTest, StringStopsAtItsFirstNul) {
  auto key = RegKey::Create(HKEY_CURRENT_USER, u"Software\\PellamTest\\RegKey\\Nul");
  ASSERT_TRUE(key);
  const char16_t raw[] = u"ab\0cd";
  // 10 bytes are the five units a, b, NUL, c, d; the literal's own closing NUL is left out.
  ASSERT_EQ(RegSetValueEx(key->get(), u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 10),
            ERROR_SUCCESS);
  EXPECT_EQ(key->ReadString(u"v"), u"ab");
  // 4 bytes are just a and b, so the reader has to stop at the end of the data.
  ASSERT_EQ(RegSetValueEx(key->get(), u"w", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 4),
            ERROR_SUCCESS);
  EXPECT_EQ(key->ReadString(u"w"), u"ab");  // stored without a NUL
}

TEST_F(RegKeyTest, EnumeratesAndDeletes) {
  auto key = RegKey::Create(HKEY_CURRENT_USER, u"Software\\PellamTest\\RegKey\\Tree");
  ASSERT_TRUE(key);
  ASSERT_TRUE(RegKey::Create(key->get(), u"y\\deep"));
  ASSERT_TRUE(RegKey::Create(key->get(), u"X"));
  // X was created after y but is listed first: subkeys come sorted by name. Creating y\deep also
  // made its parent y, and only direct children are listed.
  EXPECT_EQ(key->SubkeyNames(), (std::vector<std::u16string>{u"X", u"y"}));
  // Y finds the key y, and its child goes with it.
  EXPECT_EQ(key->DeleteTree(u"Y"), ERROR_SUCCESS);
  EXPECT_EQ(key->SubkeyNames(), std::vector<std::u16string>{u"X"});
  EXPECT_EQ(key->DeleteValue(u"none"), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\RegKey\\Missing"));
}

}  // namespace
