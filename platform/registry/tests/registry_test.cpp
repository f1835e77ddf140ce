/*
 * Pins down what the registry calls return for stored bytes, short buffers, name case, ordering,
 * deletion, access rights, write times and the merged HKEY_CLASSES_ROOT view. The fixture opens
 * one key per test; tests fill it through Create and Set and read it back through Get, Subkeys and
 * ValueNames. Where an exact status or buffer size matters, a test calls the API directly instead.
 * A test closes the handles it opens itself, while key_ belongs to the fixture, which closes it
 * and deletes the tree below it. ClassesRootTest adds cleanup for keys that lie outside that tree.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Copies the code units in host byte order and adds no terminator: u"abc" gives 6 bytes. A case
// that wants the NUL stored must count it in the view, as in (u"abc\0", 4), which gives 8.
Bytes Utf16Bytes(std::u16string_view text) {
  Bytes b(text.size() * 2);
  std::memcpy(b.data(), text.data(), b.size());
  return b;
}

// Each test works under its own key of HKCU and removes it afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Widening char by char is enough because test names are plain ASCII identifiers. The test
    // DeletingKeys, for example, works under Software\PellamTest\DeletingKeys, so tests do not see
    // each other's values.
    base_ = u"Software\\PellamTest\\" + std::u16string(name.begin(), name.end());
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, base_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTree(HKEY_CURRENT_USER, base_.c_str());
  }

  // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. On
  // failure the check is recorded and the caller gets whatever is in k, which starts as null. The
  // caller owns the handle.
  HKEY Create(HKEY parent, const char16_t* path, DWORD* disposition = nullptr) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, disposition),
              ERROR_SUCCESS);
    return k;
  }
  // A failed ASSERT here leaves only this helper; the calling test records the failure and runs
  // on.
  void Set(HKEY k, const char16_t* name, DWORD type, const Bytes& data) {
    ASSERT_EQ(RegSetValueEx(k, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
  }
  // The value's type and bytes, read with a size query first.
  std::pair<DWORD, Bytes> Get(HKEY k, const char16_t* name, LSTATUS* status = nullptr) {
    DWORD type = 0, size = 0;
    // With a null data pointer the call reports the type and the byte count without copying
    // anything.
    LSTATUS s = RegQueryValueEx(k, name, nullptr, &type, nullptr, &size);
    if (status) *status = s;
    // A missing value comes back as type 0 with no bytes, which is also how an empty REG_NONE
    // value looks. A caller that must tell them apart passes `status`.
    if (s != ERROR_SUCCESS) return {0, {}};
    // For an empty value the vector's pointer may be null, which turns the second call into
    // another size query; the result is an empty vector either way.
    Bytes data(size);
    EXPECT_EQ(RegQueryValueEx(k, name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
    return {type, data};
  }
  std::vector<std::u16string> Subkeys(HKEY k) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      char16_t buf[256];
      // The call replaces n with the name's length without its NUL, so the capacity has to be set
      // again in each round.
      DWORD n = 256;
      LSTATUS s = RegEnumKeyEx(k, i, buf, &n, nullptr, nullptr, nullptr, nullptr);
      if (s == ERROR_NO_MORE_ITEMS) return names;
      EXPECT_EQ(s, ERROR_SUCCESS);
      // Without this return, an error other than the end of the list could repeat for every index
      // and the loop would not end.
      if (s != ERROR_SUCCESS) return names;
      names.emplace_back(buf, n);
    }
  }
  std::vector<std::u16string> ValueNames(HKEY k) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      char16_t buf[256];
      DWORD n = 256;
      // Only names are collected, so the type and data pointers are null. A name that does not fit
      // in 256 units with its NUL would end the listing with a recorded failure.
      LSTATUS s = RegEnumValue(k, i, buf, &n, nullptr, nullptr, nullptr, nullptr);
      if (s == ERROR_NO_MORE_ITEMS) return names;
      EXPECT_EQ(s, ERROR_SUCCESS);
      if (s != ERROR_SUCCESS) return names;
      names.emplace_back(buf, n);
    }
  }

  std::u16string base_;
  HKEY key_ = nullptr;
};

// The rows cover data that a store might be tempted to tidy: strings without a terminator, an odd
// byte count, embedded zeros, an unpaired surrogate and empty data. Each must come back unchanged
// and with its type.
TEST_F(RegistryTest, ValuesComeBackByteExactWithTheirType) {
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  } cases[] = {
      {u"sz", REG_SZ, Utf16Bytes(std::u16string_view(u"abc\0", 4))},
      {u"sz without nul", REG_SZ, Utf16Bytes(u"abc")},
      {u"sz odd length", REG_SZ, {0x41, 0x00, 0x42}},
      {u"expand", REG_EXPAND_SZ, Utf16Bytes(std::u16string_view(u"%HOME%\\x\0", 9))},
      {u"multi", REG_MULTI_SZ, Utf16Bytes(std::u16string_view(u"a\0bc\0\0", 6))},
      {u"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {u"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"binary with zeros", REG_BINARY, {0, 0, 0xFF, 0, 0x80}},
      {u"none empty", REG_NONE, {}},
      {u"binary empty", REG_BINARY, {}},
      {u"lone surrogate", REG_SZ, Utf16Bytes(std::u16string_view(u"\xD800z\0", 3))},
      {u"", REG_SZ, Utf16Bytes(std::u16string_view(u"default\0", 8))},
  };
  // Everything is written before anything is read, so a write that disturbed another value would
  // show up below.
  for (const auto& c : cases) Set(key_, c.name, c.type, c.data);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    auto [type, data] = Get(key_, c.name);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  // The default value is also reached with a null name.
  EXPECT_EQ(Get(key_, nullptr).second, cases[11].data);
  // Enumeration gives the same bytes.
  for (DWORD i = 0; i < std::size(cases); ++i) {
    // Sixty-four units and 64 bytes hold every row: the longest name has 17 characters and the
    // largest data is the 18 bytes of "expand". The sizes are declared inside the loop because the
    // call overwrites them.
    char16_t name[64];
    DWORD name_size = 64, type = 0, size = 64;
    BYTE data[64];
    ASSERT_EQ(RegEnumValue(key_, i, name, &name_size, nullptr, &type, data, &size), ERROR_SUCCESS);
    // Index i can be compared with row i because values are listed in the order they were first
    // set. The last row has an empty name, so name_size is 0 there.
    EXPECT_EQ(std::u16string(name, name_size), cases[i].name);
    EXPECT_EQ(Bytes(data, data + size), cases[i].data);
  }
}

TEST_F(RegistryTest, QueryAnswersSizeAndMoreData) {
  // Ten digits and the NUL make 11 units, hence the 22 bytes expected throughout this test.
  Bytes value = Utf16Bytes(std::u16string_view(u"0123456789\0", 11));
  Set(key_, u"v", REG_SZ, value);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueEx(key_, u"v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 22u);
  EXPECT_EQ(type, REG_SZ);

  BYTE small[10] = {};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(key_, u"v", nullptr, &type, small, &size), ERROR_MORE_DATA);
  // On ERROR_MORE_DATA the size is the one needed, not the 10 bytes offered, so a caller can
  // allocate and try again.
  EXPECT_EQ(size, 22u);

  BYTE exact[22];
  size = sizeof exact;
  // A buffer of exactly the needed size is enough, and the type pointer may be null.
  EXPECT_EQ(RegQueryValueEx(key_, u"v", nullptr, nullptr, exact, &size), ERROR_SUCCESS);
  EXPECT_EQ(Bytes(exact, exact + 22), value);

  // Only the type asked for.
  type = 0;
  EXPECT_EQ(RegQueryValueEx(key_, u"v", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);

  EXPECT_EQ(RegQueryValueEx(key_, u"missing", nullptr, &type, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  // No default value was set.
  EXPECT_EQ(RegQueryValueEx(key_, u"", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // Enumeration: a name buffer one short of the NUL is "more data".
  char16_t name[1];
  DWORD name_size = 1;
  EXPECT_EQ(RegEnumValue(key_, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  // Two units hold "v" and its NUL, so this time it is the data that does not fit. The stated size
  // of 4 counts, although `small` has 10 bytes, and the full 22 is reported back.
  char16_t name2[2];
  name_size = 2;
  size = 4;
  EXPECT_EQ(RegEnumValue(key_, 0, name2, &name_size, nullptr, &type, small, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 22u);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirs) {
  // Creates all three levels in one call. The spellings used here are the ones that enumeration
  // must show later.
  HKEY k = Create(key_, u"Äpfel\\Straße\\ＷＩＤＥ");
  RegCloseKey(k);
  DWORD disposition = 0;
  k = Create(key_, u"äPFEL\\STRASSE", &disposition);  // ß does not upper-case per unit: distinct
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(k);
  // Opening the existing key proves that case folding reaches beyond ASCII: it covers Ä and ä as
  // well as the full-width letters.
  k = Create(key_, u"äPFEL\\straße\\ｗｉｄｅ", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);

  HKEY apfel = nullptr;
  ASSERT_EQ(RegOpenKeyEx(key_, u"ÄPFEL", 0, KEY_READ, &apfel), ERROR_SUCCESS);
  EXPECT_EQ(Subkeys(key_), std::vector<std::u16string>{u"Äpfel"});
  // Both keys exist side by side. They first differ at the fifth unit, where S (0x53) sorts before
  // ß (0xDF).
  EXPECT_EQ(Subkeys(apfel), (std::vector<std::u16string>{u"STRASSE", u"Straße"}));
  RegCloseKey(apfel);

  Set(key_, u"Value", REG_DWORD, {1, 0, 0, 0});
  // Replaces the data of "Value" without renaming it: one value remains, spelled as first written
  // and holding 2.
  Set(key_, u"VALUE", REG_DWORD, {2, 0, 0, 0});
  EXPECT_EQ(ValueNames(key_), std::vector<std::u16string>{u"Value"});
  EXPECT_EQ(Get(key_, u"vAlUe").second, (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(RegDeleteValue(key_, u"VALUE"), ERROR_SUCCESS);
  EXPECT_TRUE(ValueNames(key_).empty());
}

TEST_F(RegistryTest, EnumeratesKeysByNameAndValuesInOrderSet) {
  for (const char16_t* name : {u"b", u"C", u"a", u"B2", u"_"}) RegCloseKey(Create(key_, name));
  // The order follows upper-cased names. That puts "_" (0x5F) after C (0x43), whereas lower-casing
  // would put it before the letters; "b" precedes "B2" as its prefix.
  EXPECT_EQ(Subkeys(key_), (std::vector<std::u16string>{u"a", u"b", u"B2", u"C", u"_"}));
  // The default value, with its empty name, takes its turn in the order like the others.
  for (const char16_t* name : {u"z", u"y", u"", u"x"}) Set(key_, name, REG_NONE, {});
  Set(key_, u"y", REG_DWORD, {0, 0, 0, 0});  // overwriting keeps the place
  EXPECT_EQ(ValueNames(key_), (std::vector<std::u16string>{u"z", u"y", u"", u"x"}));

  char16_t name[8];
  DWORD size = 8;
  // The five keys have indexes 0 to 4, so 5 is the first one past the end; for the four values
  // below it is 4.
  EXPECT_EQ(RegEnumKeyEx(key_, 5, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  size = 8;
  EXPECT_EQ(RegEnumValue(key_, 4, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  size = 2;  // "B2" needs 3 with its NUL
  EXPECT_EQ(RegEnumKeyEx(key_, 2, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);

  DWORD sub_keys = 0, values = 0, max_sub = 0, max_name = 0, max_data = 0;
  ASSERT_EQ(RegQueryInfoKey(key_, nullptr, nullptr, nullptr, &sub_keys, &max_sub, nullptr, &values,
                            &max_name, &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 5u);
  EXPECT_EQ(values, 4u);
  // The longest subkey name is "B2". Name lengths are in characters without the NUL, while
  // max_data is in bytes and comes from the DWORD that replaced the empty "y".
  EXPECT_EQ(max_sub, 2u);
  EXPECT_EQ(max_name, 1u);
  EXPECT_EQ(max_data, 4u);
}

TEST_F(RegistryTest, DeletingKeys) {
  RegCloseKey(Create(key_, u"a\\b\\c"));
  // This handle stays open through the deletions below, to show what happens to a handle whose key
  // goes away.
  HKEY b = nullptr;
  ASSERT_EQ(RegOpenKeyEx(key_, u"a\\b", 0, KEY_ALL_ACCESS, &b), ERROR_SUCCESS);
  Set(b, u"v", REG_DWORD, {1, 2, 3, 4});

  EXPECT_EQ(RegDeleteKey(key_, u"a"), ERROR_ACCESS_DENIED);  // it has subkeys
  EXPECT_EQ(RegDeleteKey(key_, u"a\\b\\c"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(key_, u"a\\b\\c"), ERROR_FILE_NOT_FOUND);
  // Gives "c" a child again, so that emptying "b" has to go down more than one level.
  RegCloseKey(Create(key_, u"a\\b\\c\\d"));

  // Without a subkey: the key's contents go, the key stays.
  EXPECT_EQ(RegDeleteTree(b, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(Subkeys(b).empty());
  EXPECT_TRUE(ValueNames(b).empty());

  RegCloseKey(Create(key_, u"a\\b\\c\\d"));
  // The tree is found by a differently cased name, and the open handle to "b" inside it does not
  // block the deletion.
  EXPECT_EQ(RegDeleteTree(key_, u"A"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(key_, u"a\\b\\c\\d", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTree(key_, u"a"), ERROR_FILE_NOT_FOUND);

  // The open handle now names a deleted key.
  DWORD size = 0;
  // Reading, writing and creating below the handle all report the deletion itself, not
  // ERROR_FILE_NOT_FOUND, so a caller can tell a lost key from a missing value.
  EXPECT_EQ(RegQueryValueEx(b, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueEx(b, u"v", 0, REG_NONE, nullptr, 0), ERROR_KEY_DELETED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyEx(b, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_KEY_DELETED);
  RegCloseKey(b);

  // An empty path names the root key itself, which must not be deletable.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, RefusesBadHandlesPathsAndAccess) {
  HKEY k = nullptr;
  // An empty path component is an error at the start or in the middle; only a single trailing
  // separator is accepted, as shown further down.
  EXPECT_EQ(RegOpenKeyEx(key_, u"\\lead", 0, KEY_READ, &k), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyEx(key_, u"a\\\\b", 0, KEY_READ, &k), ERROR_BAD_PATHNAME);
  // Registry key names end at 255 characters, so 256 is the shortest name that is too long. It is
  // reported as a bad parameter, not as a bad path.
  EXPECT_EQ(RegCreateKeyEx(key_, std::u16string(256, u'n').c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &k, nullptr),
            ERROR_INVALID_PARAMETER);

  RegCloseKey(Create(key_, u"ro"));
  ASSERT_EQ(RegOpenKeyEx(key_, u"ro\\", 0, KEY_READ, &k), ERROR_SUCCESS);  // trailing separator
  // The rights are those asked for when the handle was opened: KEY_READ refuses writes even though
  // the same user created the key with full access.
  EXPECT_EQ(RegSetValueEx(k, u"v", 0, REG_NONE, nullptr, 0), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyEx(k, u"new", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // The variable still holds the old handle value, and no handle is opened in between that could
  // reuse it.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(k, u"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, WritesUpdateTheLastWriteTime) {
  HKEY k = Create(key_, u"timed");
  FILETIME before{}, after{};
  ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &before),
            ERROR_SUCCESS);
  EXPECT_GT(before.dwHighDateTime, 0x01D00000u);  // after 2014
  Set(k, u"v", REG_NONE, {});
  RegQueryInfoKey(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, &after);
  auto ticks = [](FILETIME f) { return (std::uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; };
  // The two writes may fall within the same clock step, so equal times are allowed; going
  // backwards is not.
  EXPECT_GE(ticks(after), ticks(before));
  FILETIME listed{};
  char16_t name[8];
  DWORD n = 8;
  // "timed" is the only subkey, hence index 0. Its listed time must match the one the key reports
  // about itself.
  ASSERT_EQ(RegEnumKeyEx(key_, 0, name, &n, nullptr, nullptr, nullptr, &listed), ERROR_SUCCESS);
  EXPECT_EQ(ticks(listed), ticks(after));
  RegCloseKey(k);
}

// HKEY_CLASSES_ROOT merges both hives' Software\Classes.
class ClassesRootTest : public RegistryTest {
 protected:
  // These keys lie outside base_, so the base fixture would leave them behind. Each test makes
  // only some of them, so the results are ignored. The base TearDown still has to run to release
  // key_.
  void TearDown() override {
    RegDeleteTree(HKEY_CLASSES_ROOT, u"PellamTest.Merge");
    RegDeleteTree(HKEY_CLASSES_ROOT, u"PellamTest.UserOnly");
    RegDeleteTree(HKEY_CLASSES_ROOT, u"PellamTest.New");
    RegistryTest::TearDown();
  }
};

TEST_F(ClassesRootTest, ReadsPerUserFirstAndMergesEnumeration) {
  HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Classes\\PellamTest.Merge");
  HKEY machine = Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\PellamTest.Merge");
  Set(user, u"", REG_SZ, Utf16Bytes(u"user"));
  Set(machine, u"", REG_SZ, Utf16Bytes(u"machine"));
  Set(machine, u"OnlyMachine", REG_DWORD, {7, 0, 0, 0});
  // The same subkey in two spellings, one in each hive, must merge into a single entry; "U" and
  // "M" exist on one side only.
  RegCloseKey(Create(user, u"Both"));
  RegCloseKey(Create(machine, u"BOTH"));
  RegCloseKey(Create(user, u"U"));
  RegCloseKey(Create(machine, u"M"));

  HKEY merged = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"pellamtest.merge", 0, KEY_ALL_ACCESS, &merged),
            ERROR_SUCCESS);
  // The default value exists in both hives and the per-user one wins; OnlyMachine is found by
  // falling back to the per-machine hive.
  EXPECT_EQ(Get(merged, u"").second, Utf16Bytes(u"user"));
  EXPECT_EQ(Get(merged, u"OnlyMachine").second, (Bytes{7, 0, 0, 0}));
  // "Both" appears once, in the per-user spelling, and the merged list is sorted as one.
  EXPECT_EQ(Subkeys(merged), (std::vector<std::u16string>{u"Both", u"M", u"U"}));
  EXPECT_EQ(ValueNames(merged), (std::vector<std::u16string>{u"", u"OnlyMachine"}));
  DWORD sub_keys = 0;
  RegQueryInfoKey(merged, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
  // Four subkeys were created, two in each hive, and the shared name counts once.
  EXPECT_EQ(sub_keys, 3u);

  // A write through the merged key goes to the per-machine hive.
  Set(merged, u"Written", REG_DWORD, {1, 0, 0, 0});
  LSTATUS status;
  Get(machine, u"Written", &status);
  EXPECT_EQ(status, ERROR_SUCCESS);
  Get(user, u"Written", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);

  // Deleting through HKEY_CLASSES_ROOT removes the key from both hives.
  RegCloseKey(merged);
  EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, u"PellamTest.Merge"), ERROR_SUCCESS);
  // The direct handles were kept open for this: each one shows that its own hive lost the key,
  // which a lookup through the merged view could not tell apart.
  EXPECT_EQ(RegQueryValueEx(user, u"", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueEx(machine, u"", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  RegCloseKey(user);
  RegCloseKey(machine);
}

TEST_F(ClassesRootTest, WritesGoWhereTheKeyIs) {
  HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Classes\\PellamTest.UserOnly");
  // The key exists only in the per-user hive, so this opens that one, and the write below must
  // land there. When both hives have the key, the write goes to the per-machine one, as the test
  // above shows.
  HKEY via_root = Create(HKEY_CLASSES_ROOT, u"PellamTest.UserOnly");
  Set(via_root, u"v", REG_DWORD, {9, 0, 0, 0});
  EXPECT_EQ(Get(user, u"v").second, (Bytes{9, 0, 0, 0}));
  RegCloseKey(via_root);
  RegCloseKey(user);

  DWORD disposition = 0;
  // Neither hive has this key, so both levels are created in the per-machine hive; the lookups
  // below check that the per-user hive did not even get the parent.
  HKEY created = Create(HKEY_CLASSES_ROOT, u"PellamTest.New\\CLSID", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(created);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Classes\\PellamTest.New\\CLSID", 0,
                         KEY_READ, &k),
            ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Classes\\PellamTest.New", 0, KEY_READ, &k),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
