// Registration scripts: a table of scripts with the registry they leave after
// registering (once and twice) and after unregistering, and bad scripts that
// must change nothing.
#include "platform/registry/registrar.h"

#include <gtest/gtest.h>

#include "platform/registry/reg_key.h"
#include "platform/registry/reg_text.h"
#include "platform/text/utf.h"

namespace {

using pellam::Registrar;
using pellam::ToUtf16;

// SetUp creates Reg and the scripts keep it, so each expected dump starts with these lines and the
// tables list only what follows.
constexpr char kHeader[] =
    "Pellam Registry 1\n"
    "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg]\n";

// The script's body goes inside HKCU\Software\PellamTest\Reg.
std::u16string Wrap(const char* body) {
  return ToUtf16(std::string("HKCU\n{\n NoRemove Software\n {\n  NoRemove PellamTest\n  {\n") +
                 "   NoRemove Reg\n   {\n" + body + "\n   }\n  }\n }\n}\n");
}

std::string Dump() {
  return pellam::ExportRegText(u"HKCU\\Software\\PellamTest\\Reg");
}

class RegistrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pellam::RegKey::Create(HKEY_CURRENT_USER, u"Software\\PellamTest\\Reg"));
    // The value is full of script syntax: a quote, braces and an equals sign. It must reach the
    // registry unchanged, which fails if replaced text is parsed again as script.
    registrar_.AddReplacement(u"MODULE", u"/opt/it's {odd} = s 'x'/server");
    registrar_.AddReplacement(u"CLSID", u"{2C6B5A10-0000-4000-8000-00000000C1A5}");
  }
  void TearDown() override { RegDeleteTree(HKEY_CURRENT_USER, u"Software\\PellamTest\\Reg"); }
  Registrar registrar_;
};

// Each case imports its starting state, registers twice, imports what others did in the meantime,
// unregisters, and compares the whole dump after each of the script's steps. In the scripts, ''
// stands for one quote and %% for one percent sign, and replacement names ignore case.
TEST_F(RegistrarTest, RegistersAndUnregistersExactly) {
  struct Case {
    const char* what;
    const char* before;  // imported first (keys below Reg)
    const char* script;
    // Subkeys are dumped sorted by name, not in script order, so Bare comes before Long Name;
    // values keep the order in which they were written.
    const char* registered;  // the dump after the header
    const char* meanwhile;   // imported between registering and unregistering
    // Shows who owns what. ForceRemove takes the key whole, even a subkey added by others.
    // NoRemove keeps the key and its default value but drops the script's named values and
    // subkeys. A plain key goes only when nothing of others is left in it: Sub stays, default
    // value included, because Theirs lies below it, and Common stays for the value theirs.
    const char* unregistered;
  } cases[] = {
      {"nested keys, defaults and values", "",
       "Server = s 'The Server'\n"
       "{\n"
       "  'Long Name' = s 'it''s here'\n"
       "  {\n"
       "    val Count = d '42'\n"
       "    val Hex = d 0x10\n"
       "    val Text = s 'a b'\n"
       "  }\n"
       "  Bare\n"
       "}\n",
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Server]\n"
       "@=\"The Server\"\n"
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Server\\Bare]\n"
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Server\\Long Name]\n"
       "@=\"it's here\"\n"
       "\"Count\"=dword:0000002a\n"
       "\"Hex\"=dword:00000010\n"
       "\"Text\"=\"a b\"\n",
       "", ""},
      {"replacements and GUID names", "",
       "ForceRemove %CLSID% = s '100%% sure'\n"
       "{\n"
       "  LocalServer32 = s '%module%'\n"
       "  'Implemented Categories' { {40FC6ED5-2438-11CF-A3DB-080036F12502} }\n"
       "}\n",
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\{2C6B5A10-0000-4000-8000-00000000C1A5}]\n"
       "@=\"100% sure\"\n"
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\{2C6B5A10-0000-4000-8000-00000000C1A5}"
       "\\Implemented Categories]\n"
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\{2C6B5A10-0000-4000-8000-00000000C1A5}"
       "\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}]\n"
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\{2C6B5A10-0000-4000-8000-00000000C1A5}"
       "\\LocalServer32]\n"
       "@=\"/opt/it's {odd} = s 'x'/server\"\n",
       "", ""},
      {"ForceRemove replaces on registering and removes whole",
       "[Old]\n\"stale\"=\"1\"\n[Old\\Child]\n", "ForceRemove Old { val Fresh = s 'y' }\n",
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Old]\n"
       "\"Fresh\"=\"y\"\n",
       "[Old\\Added]\n\"foreign\"=\"z\"\n", ""},
      {"NoRemove keeps the key but not the script's values", "",
       "NoRemove Shared = s 'kept' { val Mine = s 'm' Child }\n",
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Shared]\n"
       "@=\"kept\"\n"
       "\"Mine\"=\"m\"\n"
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Shared\\Child]\n",
       "",
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Shared]\n"
       "@=\"kept\"\n"},
      {"others' keys and values are kept", "[Common]\n\"theirs\"=\"t\"\n",
       "Common { val ours = d 1 Sub = s 'x' }\n",
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Common]\n"
       "\"theirs\"=\"t\"\n"
       "\"ours\"=dword:00000001\n"
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Common\\Sub]\n"
       "@=\"x\"\n",
       "[Common\\Sub\\Theirs]\n",
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Common]\n"
       "\"theirs\"=\"t\"\n"
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Common\\Sub]\n"
       "@=\"x\"\n"
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\Common\\Sub\\Theirs]\n"},
      {"keywords and names ignore case; quoted keywords are names", "",
       "forceremove 'val' { VAL 'noremove' = S 'n' }\n",
       "[HKEY_CURRENT_USER\\Software\\PellamTest\\Reg\\val]\n"
       "\"noremove\"=\"n\"\n",
       "", ""},
  };
  // Expands the table's short form into a full text: [Old\Child] becomes
  // [HKCU\Software\PellamTest\Reg\Old\Child], and value lines pass unchanged. Every line, the last
  // one too, must end in a newline: otherwise find gives npos, npos + 1 wraps round to 0, nothing
  // is removed from the rest and the loop does not end.
  auto import = [](const char* text) {
    if (*text == '\0') return;
    std::string body = "Pellam Registry 1\n";
    for (std::string_view rest(text); !rest.empty();) {
      std::size_t eol = rest.find('\n');
      std::string_view line = rest.substr(0, eol);
      rest.remove_prefix(eol + 1);
      // Only the opening bracket is cut off; the closing one is still part of the line.
      if (line.starts_with('[')) {
        body += "[HKCU\\Software\\PellamTest\\Reg\\" + std::string(line.substr(1)) + "\n";
      } else {
        body += std::string(line) + "\n";
      }
    }
    pellam::ImportRegText(body);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    import(c.before);
    std::u16string script = Wrap(c.script);
    ASSERT_EQ(registrar_.Register(script), S_OK) << registrar_.error();
    EXPECT_EQ(Dump(), kHeader + std::string(c.registered));
    // Registering again must neither fail nor add anything, also where ForceRemove first deletes
    // what the first run wrote.
    ASSERT_EQ(registrar_.Register(script), S_OK);
    EXPECT_EQ(Dump(), kHeader + std::string(c.registered)) << "registered twice";
    import(c.meanwhile);
    ASSERT_EQ(registrar_.Unregister(script), S_OK);
    EXPECT_EQ(Dump(), kHeader + std::string(c.unregistered));
    // Clears what a case leaves behind, such as Shared or Common. Reg itself is not created again
    // here: the next case's import or its wrapped script does that.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\PellamTest\\Reg"), ERROR_SUCCESS);
  }
}

// Neither a plain key, with its value and subkey, nor a ForceRemove key exists here. Unregistering
// must not create them on the way either, hence the bare header.
TEST_F(RegistrarTest, UnregisteringWhatIsNotThereSucceeds) {
  EXPECT_EQ(registrar_.Unregister(Wrap("Absent { val x = s 'y' Deeper }\nForceRemove Gone\n")),
            S_OK);
  EXPECT_EQ(Dump(), kHeader);
}

TEST_F(RegistrarTest, BadScriptsChangeNothing) {
  // Some of the limits: 4294967296 is 2 to the power of 32, one more than a DWORD holds; an empty
  // key name is refused; and seven times the 38 characters of CLSID make a name of 266, more than
  // the 255 a key name may have.
  const char* bad[] = {
      "Key {",
      "Key }",
      "Key = s 'unterminated",
      "Key = x 'unknown type'",
      "Key = s",
      "Key = d 'twelve'",
      "Key = d 4294967296",
      "Key { val = s 'no name' }",
      "Key { val v s 'no equals' }",
      "Key = s '%UNKNOWN%'",
      "Key = s '%MODULE'",
      "''",
      "'a\\\\b'",
      "%CLSID%%CLSID%%CLSID%%CLSID%%CLSID%%CLSID%%CLSID%",
  };
  for (const char* body : bad) {
    SCOPED_TRACE(body);
    // A valid key comes first: nothing of it may be written.
    std::string script = std::string("Early = s 'e'\n") + body;
    EXPECT_EQ(registrar_.Register(Wrap(script.c_str())), E_INVALIDARG);
    EXPECT_NE(registrar_.error().find("line "), std::string::npos) << registrar_.error();
    EXPECT_EQ(Dump(), kHeader);
  }
  // A parser that went one call deeper for each brace without a limit would run out of stack here.
  // It has to return an error instead.
  std::u16string deep = u"HKCU {";
  for (int i = 0; i < 100000; ++i) deep += u" k {";
  EXPECT_EQ(registrar_.Register(deep), E_INVALIDARG);
  // These three go in without Wrap because the error is in the root itself: an unknown name, a
  // path in place of a root, and no opening brace.
  EXPECT_EQ(registrar_.Register(u"HKXX { Key }"), E_INVALIDARG);
  EXPECT_EQ(registrar_.Register(u"HKCU\\Software { Key }"), E_INVALIDARG);
  EXPECT_EQ(registrar_.Register(u"HKCU Key"), E_INVALIDARG);
}

TEST_F(RegistrarTest, WritesToTheClassesRoot) {
  Registrar r;
  r.AddReplacement(u"ProgId", u"Pellam.RegistrarTest.1");
  // ForceRemove lets Unregister take the whole key away. That is also this test's clean-up, as
  // TearDown only deletes below HKEY_CURRENT_USER.
  const std::u16string script = u"HKEY_CLASSES_ROOT { ForceRemove %PROGID% = s 'Test' }";
  ASSERT_EQ(r.Register(script), S_OK);
  auto key = pellam::RegKey::Open(HKEY_CLASSES_ROOT, u"Pellam.RegistrarTest.1");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString(u""), u"Test");
  // Lets go of the handle before the key it refers to is deleted.
  key.reset();
  ASSERT_EQ(r.Unregister(script), S_OK);
  EXPECT_FALSE(pellam::RegKey::Open(HKEY_CLASSES_ROOT, u"Pellam.RegistrarTest.1"));
}

}  // namespace
