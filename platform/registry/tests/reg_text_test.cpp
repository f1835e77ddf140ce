// The text form: every value type survives export and import byte-exact, and
// a text with an error changes nothing.
#include "platform/registry/reg_text.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/registry/reg_key.h"
#include "platform/registry/registry_store.h"

namespace {

using pellam::ExportRegText;
using pellam::ImportRegText;
using pellam::RegKey;
using pellam::RegTextError;
using Bytes = std::vector<BYTE>;

// Dump spells this path out again with its root, so the two must change together.
constexpr char16_t kBase[] = u"Software\\PellamTest\\Text";

// Gives the text's UTF-16 units as raw bytes and adds no NUL: a caller that wants a terminator
// puts it in the text. So u"ab" becomes the four bytes 61 00 62 00. The empty case skips memcpy,
// whose pointers must not be null even for a length of zero.
Bytes Units(std::u16string_view text) {
  Bytes b(text.size() * 2);
  if (!b.empty()) std::memcpy(b.data(), text.data(), b.size());
  return b;
}

// The subtree is removed even when a test fails half way, so the next one does not see its keys.
// Dump throws when the key is missing, so a test must have created it, or a key below it, before
// calling Dump.
class RegTextTest : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteTree(HKEY_CURRENT_USER, kBase); }
  static std::string Dump() { return ExportRegText(u"HKCU\\Software\\PellamTest\\Text"); }
};

// A value gets the readable form of its type only if its bytes fit that form; otherwise it is
// written as hex with the type number in brackets. Values keep the order in which they were
// written, and each key's line comes before those of its subkeys.
TEST_F(RegTextTest, ExportsEachTypeInItsForm) {
  auto key = *RegKey::Create(HKEY_CURRENT_USER, kBase);
  ASSERT_EQ(key.WriteString(u"", u"default"), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteString(u"Quote \"and\" back\\slash", u"line\none\ttab"), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteString(u"Path", u"%HOME%\\x", REG_EXPAND_SZ), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteMultiString(u"List", {u"one", u"日本"}), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteMultiString(u"Empty", {}), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteDword(u"N", 42), ERROR_SUCCESS);
  // Written as 16 digits with the high half first: 00000001 and then 00000002.
  ASSERT_EQ(key.WriteQword(u"Q", 0x100000002ull), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteBinary(u"B", Bytes{1, 0, 0xff}), ERROR_SUCCESS);
  // A quoted string stands for text with its closing NUL. These four bytes have none, so the
  // quoted form would not bring them back exactly and hex(1) is used.
  ASSERT_EQ(key.WriteBinary(u"NoNul", Units(u"ab"), REG_SZ), ERROR_SUCCESS);
  // Two bytes are too few for a DWORD, so the type is kept as hex(4) and the data as it is.
  ASSERT_EQ(key.WriteBinary(u"Short", Bytes{1, 2}, REG_DWORD), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteBinary(u"None", Bytes{}, REG_NONE), ERROR_SUCCESS);
  // Neither key has values, yet both must show: an empty key is exported as its bare line.
  ASSERT_TRUE(RegKey::Create(key.get(), u"Sub\\Deeper"));
  EXPECT_EQ(Dump(),
            "Pellam Registry 1\n"
            "[HKEY_CURRENT_USER\\Software\\PellamTest\\Text]\n"
            "@=\"default\"\n"
            "\"Quote \\\"and\\\" back\\\\slash\"=\"line\\none\\ttab\"\n"
            "\"Path\"=expand:\"%HOME%\\\\x\"\n"
            "\"List\"=multi:\"one\",\"日本\"\n"
            "\"Empty\"=multi:\n"
            "\"N\"=dword:0000002a\n"
            "\"Q\"=qword:0000000100000002\n"
            "\"B\"=hex:01,00,ff\n"
            "\"NoNul\"=hex(1):61,00,62,00\n"
            "\"Short\"=hex(4):01,02\n"
            "\"None\"=hex(0):\n"
            "[HKEY_CURRENT_USER\\Software\\PellamTest\\Text\\Sub]\n"
            "[HKEY_CURRENT_USER\\Software\\PellamTest\\Text\\Sub\\Deeper]\n");
}

// Compares the bytes as well as the two dumps: if the export itself lost something, both texts
// could still agree.
TEST_F(RegTextTest, ImportRestoresEveryByte) {
  auto key = *RegKey::Create(HKEY_CURRENT_USER, kBase);
  // The explicit lengths count the NULs, at which a view made from the literal alone would stop.
  // The first is 6: a, quote, b, backslash, c and NUL. Several cases are malformed for their type
  // on purpose, such as a REG_SZ of three bytes.
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  } cases[] = {
      {u"sz", REG_SZ, Units(std::u16string_view(u"a\"b\\c\0", 6))},
      {u"sz inner nul", REG_SZ, Units(std::u16string_view(u"a\0b\0", 4))},
      {u"sz odd", REG_SZ, {0x41, 0, 0x42}},
      {u"sz control", REG_SZ, Units(std::u16string_view(u"\x01\0", 2))},
      {u"lone surrogate", REG_SZ, Units(std::u16string_view(u"\xD800\0", 2))},
      {u"multi empty item", REG_MULTI_SZ, Units(std::u16string_view(u"a\0\0b\0\0", 6))},
      {u"multi unterminated", REG_MULTI_SZ, Units(u"ab")},
      {u"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"odd type", 0x12345, {9}},
      {u"tab\tname", REG_BINARY, {}},
  };
  for (const auto& c : cases) ASSERT_EQ(key.WriteBinary(c.name, c.data, c.type), ERROR_SUCCESS);
  std::string text = Dump();
  key.Close();
  // With the old key gone, whatever the next dump shows can only come from the import.
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, kBase), ERROR_SUCCESS);
  ImportRegText(text);
  EXPECT_EQ(Dump(), text);
  key = *RegKey::Open(HKEY_CURRENT_USER, kBase);
  auto values = key.Values();
  // Must stop the test on a mismatch, since the loop uses one index for both lists. That works
  // because values are listed in the order they were written, before and after the import.
  ASSERT_EQ(values.size(), std::size(cases));
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].name, cases[i].name);
    EXPECT_EQ(values[i].type, cases[i].type);
    EXPECT_EQ(values[i].data, cases[i].data);
  }
}

TEST_F(RegTextTest, ImportDeletesKeysAndValues) {
  // The input is looser than what the export writes: a CRLF line end, a root in lower case and a
  // DWORD of one digit are all accepted. Naming Gone\Below creates Gone as well.
  ImportRegText(
      "Pellam Registry 1\n"
      "; comments and blank lines are skipped\n"
      "\n"
      "[HKCU\\Software\\PellamTest\\Text\\Keep]\r\n"
      "\"a\"=\"1\"\n"
      "\"b\"=\"2\"\n"
      "[hkey_current_user\\Software\\PellamTest\\Text\\Gone\\Below]\n"
      "@=dword:1\n");
  // A minus before the root deletes the key with everything below it, so Gone takes Below along. A
  // minus in place of the data deletes one value. Deleting a key or value that does not exist is
  // no error.
  ImportRegText(
      "Pellam Registry 1\n"
      "[-HKCU\\Software\\PellamTest\\Text\\Gone]\n"
      "[-HKCU\\Software\\PellamTest\\Text\\NeverThere]\n"
      "[HKCU\\Software\\PellamTest\\Text\\Keep]\n"
      "\"a\"=-\n"
      "\"missing\"=-\n");
  // The key Text was never named by itself; it was made as the parent of the others and stays when
  // Gone is deleted.
  EXPECT_EQ(Dump(),
            "Pellam Registry 1\n"
            "[HKEY_CURRENT_USER\\Software\\PellamTest\\Text]\n"
            "[HKEY_CURRENT_USER\\Software\\PellamTest\\Text\\Keep]\n"
            "\"b\"=\"2\"\n");
}

TEST_F(RegTextTest, ImportFailingPartWayLeavesNothing) {
  // The last key's name is longer than a key name may be: the changes before
  // it were made, and are undone with it.
  const std::string too_long(300, 'x');
  // The keys lie in both the user and the machine hive, so neither may keep anything.
  EXPECT_THROW(ImportRegText("Pellam Registry 1\n"
                             "[HKCU\\Software\\PellamTest\\Text\\First]\n"
                             "\"a\"=\"1\"\n"
                             "[HKLM\\Software\\PellamTest\\Text\\Second]\n"
                             "\"b\"=\"2\"\n"
                             "[HKCU\\Software\\PellamTest\\Text\\" +
                             too_long + "]\n"),
               RegTextError);
  EXPECT_FALSE(RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Text\\First"));
  EXPECT_FALSE(RegKey::Open(HKEY_LOCAL_MACHINE, u"Software\\PellamTest\\Text\\Second"));
}

// Run by KilledImportLeavesNothing in a process of its own: makes changes as
// an import does, in one batch, and dies before the batch commits.
TEST_F(RegTextTest, KilledImportChild) {
  // An ordinary run of all tests reaches this one too and would be killed by it. The variable is
  // set only in the forked child.
  if (!std::getenv("PELLAM_KILLED_IMPORT_CHILD")) GTEST_SKIP() << "run by KilledImportLeavesNothing";
  // Opened before the first write and still open at the raise, so the changes below belong to it
  // and are not yet committed. SIGKILL cannot be caught and runs no destructors, so nothing gets
  // to close the batch in an orderly way.
  pellam::Hive::Batch batch(pellam::RegistryStore::Get().user());
  auto key = RegKey::Create(HKEY_CURRENT_USER, u"Software\\PellamTest\\Text\\Killed");
  ASSERT_TRUE(key);
  ASSERT_EQ(key->WriteBinary(u"v", Units(u"x"), REG_SZ), ERROR_SUCCESS);
  ::raise(SIGKILL);
}

TEST_F(RegTextTest, KilledImportLeavesNothing) {
  // The child replaces itself at once with a fresh run of this same test binary, filtered to the
  // one test. It thus opens the registry itself instead of working on state copied by the fork.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("PELLAM_KILLED_IMPORT_CHILD", "1", 1);
    ::execl("/proc/self/exe", "reg_text_child", "--gtest_filter=RegTextTest.KilledImportChild",
            nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Proves that the child got as far as the raise. If exec failed it would exit with 127, and a
  // skipped or failed test would exit normally; the key would be absent then too, and the last
  // check would pass without having tested anything.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_FALSE(RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Text\\Killed"));
}

TEST_F(RegTextTest, BadTextChangesNothing) {
  // Some of the limits: a dword takes at most eight digits, so 123456789 is too long; a hex byte
  // takes at most two, so 345 is refused; a list may not hold an empty item; the default value
  // must be written as @, not as an empty name; and the text must be valid UTF-8.
  const char* bad[] = {
      "",
      "[HKCU\\Software\\PellamTest\\Text\\A]\n",
      "Pellam Registry 2\n",
      "Pellam Registry 1\n[-HKCU\\S]\n\"v\"=\"after a deleted key\"\n",
      "Pellam Registry 1\n[HKXX\\Software]\n",
      "Pellam Registry 1\n[HKCU\\Software\n",
      "Pellam Registry 1\n[-HKCU]\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=\"unterminated\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=\"bad \\q escape\"\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=dword:123456789\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=dword:\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=qword:xyz\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=hex:1,2,345\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=hex(1:00\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=multi:\"a\",\"\"\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=multi:\"a\"\"b\"\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=\"a\" trailing\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"\"=\"use @\"\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\" \"no equals\"\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=sz:\"unknown type\"\n",
      "Pellam Registry 1\n[HKCU\\S]\n\"v\"=\"\xff\xfe\"\n",
      "Pellam Registry 1\n[HKCU\\S\\\\T]\n",
  };
  // Dump needs the key to exist, and an otherwise empty one makes any leftover visible.
  ASSERT_TRUE(RegKey::Create(HKEY_CURRENT_USER, kBase));
  const std::string before = Dump();
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // Each text starts with a valid key and value, so a partial import shows.
    std::string body(text);
    std::size_t after_header = body.find('\n');
    // Texts without the right header are tried as they are, and for the empty one the npos from
    // find goes unused. Otherwise the newline is at index 17, so the extra lines go in at 18,
    // right behind the header.
    if (body.starts_with("Pellam Registry 1\n")) {
      body.insert(after_header + 1,
                  "[HKCU\\Software\\PellamTest\\Text\\Partial]\n\"early\"=\"x\"\n");
    }
    EXPECT_THROW(ImportRegText(body), RegTextError);
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(RegTextTest, ErrorsNameTheLineAndMissingKeys) {
  try {
    ImportRegText("Pellam Registry 1\n[HKCU\\A]\n\n\"v\"=dword:zz\n");
    FAIL();
  } catch (const RegTextError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("line 4:")) << e.what();
  }
  EXPECT_THROW(ImportRegText("Pellam Registry 1\n\"v\"=\"before any key\"\n"), RegTextError);
  EXPECT_THROW(ExportRegText(u"HKCU\\Software\\PellamTest\\Text\\Missing"), RegTextError);
  EXPECT_THROW(ExportRegText(u"HKEY_NOWHERE\\Software"), RegTextError);
}

// One closing backslash is dropped from the path, while an empty name between or before names is
// refused.
TEST(RootedPathTest, ParsesRootsInAnyCaseAndForm) {
  struct Case {
    const char16_t* text;
    HKEY root;
    const char16_t* path;
  } cases[] = {
      {u"HKCU", HKEY_CURRENT_USER, u""},
      {u"hkey_local_machine\\Software\\", HKEY_LOCAL_MACHINE, u"Software"},
      {u"HKCR\\CLSID\\{x}", HKEY_CLASSES_ROOT, u"CLSID\\{x}"},
  };
  for (const auto& c : cases) {
    auto parsed = pellam::ParseRootedPath(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->root, c.root);
    EXPECT_EQ(parsed->path, c.path);
  }
  // The root's name must end at a backslash or at the end of the text; starting with a known root
  // is not enough.
  EXPECT_FALSE(pellam::ParseRootedPath(u"HKCUX\\Software"));
  EXPECT_FALSE(pellam::ParseRootedPath(u"HKCU\\A\\\\B"));
  EXPECT_FALSE(pellam::ParseRootedPath(u"HKCU\\\\A"));
  // A single key name may have 255 units, and 256 are too many.
  EXPECT_TRUE(pellam::ParseRootedPath(u"HKCU\\" + std::u16string(255, u'k')));
  EXPECT_FALSE(pellam::ParseRootedPath(u"HKCU\\" + std::u16string(256, u'k')));
  EXPECT_FALSE(pellam::ParseRootedPath(u""));
}

}  // namespace
