// Class registration helpers: component categories, type-library keys and
// the ProgID look-up, checked through registry dumps.
#include <gtest/gtest.h>

#include "platform/com/co_task_mem.h"
#include "platform/registry/component_categories.h"
#include "platform/registry/prog_id.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/reg_text.h"
#include "platform/registry/type_library_keys.h"

namespace {

using pellam::ExportRegText;
using pellam::MakeGuid;
using pellam::RegKey;

constexpr CLSID kClass = MakeGuid("{6A1F0C20-0000-4000-8000-0000000000C1}");
// Only the first category is ever registered with a name; the second is just listed by the class.
constexpr GUID kCatA = MakeGuid("{6A1F0C20-0000-4000-8000-00000000CA7A}");
constexpr GUID kCatB = MakeGuid("{6A1F0C20-0000-4000-8000-00000000CA7B}");

bool Exists(std::u16string_view path) {
  return RegKey::Open(HKEY_CLASSES_ROOT, path).has_value();
}

// The export throws for a missing key, so absence is shown as an empty string instead.
std::string Dump(std::u16string_view path) {
  return Exists(path) ? ExportRegText(u"HKCR\\" + std::u16string(path)) : "";
}

class RegistrationTest : public ::testing::Test {
 protected:
  // Deletes these four trees whole, not just the keys made here, so the tests need a registry of
  // their own. Deleting one that a test never made does no harm, as the result is ignored.
  void TearDown() override {
    for (const char16_t* key : {u"CLSID", u"Component Categories", u"TypeLib", u"Interface"}) {
      RegDeleteTree(HKEY_CLASSES_ROOT, key);
    }
  }
};

TEST_F(RegistrationTest, ClassCategoriesComeAndGo) {
  ASSERT_EQ(pellam::RegisterCategory(kCatA, 0x409, u"Translators"), S_OK);
  // The next call names only the first category, yet the dump below still has both: registering
  // adds to the list and does not replace it.
  ASSERT_EQ(pellam::RegisterClassCategories(kClass, std::vector<GUID>{kCatA, kCatB}), S_OK);
  ASSERT_EQ(pellam::RegisterClassCategories(kClass, std::vector<GUID>{kCatA}), S_OK);
  // The language 0x409 becomes a value name in hex without a prefix. The second category has no
  // key here, since listing it for a class does not register the category itself.
  EXPECT_EQ(Dump(u"Component Categories"),
            "Pellam Registry 1\n"
            "[HKEY_CLASSES_ROOT\\Component Categories]\n"
            "[HKEY_CLASSES_ROOT\\Component Categories\\{6A1F0C20-0000-4000-8000-00000000CA7A}]\n"
            "\"409\"=\"Translators\"\n");
  EXPECT_EQ(Dump(u"CLSID"),
            "Pellam Registry 1\n"
            "[HKEY_CLASSES_ROOT\\CLSID]\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{6A1F0C20-0000-4000-8000-0000000000C1}]\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{6A1F0C20-0000-4000-8000-0000000000C1}"
            "\\Implemented Categories]\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{6A1F0C20-0000-4000-8000-0000000000C1}"
            "\\Implemented Categories\\{6A1F0C20-0000-4000-8000-00000000CA7A}]\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{6A1F0C20-0000-4000-8000-0000000000C1}"
            "\\Implemented Categories\\{6A1F0C20-0000-4000-8000-00000000CA7B}]\n");

  const std::u16string implemented =
      u"CLSID\\{6A1F0C20-0000-4000-8000-0000000000C1}\\Implemented Categories";
  ASSERT_EQ(pellam::UnregisterClassCategories(kClass, std::vector<GUID>{kCatA}), S_OK);
  EXPECT_TRUE(Exists(implemented + u"\\{6A1F0C20-0000-4000-8000-00000000CA7B}"));
  EXPECT_FALSE(Exists(implemented + u"\\{6A1F0C20-0000-4000-8000-00000000CA7A}"));
  // The first category is already gone, which is no error. With the last one removed, the emptied
  // Implemented Categories key goes too, but the class's own key stays.
  ASSERT_EQ(pellam::UnregisterClassCategories(kClass, std::vector<GUID>{kCatA, kCatB}), S_OK);
  EXPECT_FALSE(Exists(implemented));
  EXPECT_TRUE(Exists(u"CLSID\\{6A1F0C20-0000-4000-8000-0000000000C1}"));
  ASSERT_EQ(pellam::UnregisterCategory(kCatA), S_OK);
  EXPECT_FALSE(Exists(u"Component Categories\\{6A1F0C20-0000-4000-8000-00000000CA7A}"));

  // Nothing registered: still fine.
  const CLSID other = MakeGuid("{6A1F0C20-0000-4000-8000-0000000000C2}");
  EXPECT_EQ(pellam::UnregisterClassCategories(other, std::vector<GUID>{kCatA}), S_OK);
  EXPECT_EQ(pellam::UnregisterCategory(kCatB), S_OK);
}

constexpr pellam::InterfaceDescriptor kFirst{
    MakeGuid("{6A1F0C20-0000-4000-8000-0000000001F1}"), "IFirst", true, nullptr, {}, nullptr};
constexpr pellam::InterfaceDescriptor kSecond{
    MakeGuid("{6A1F0C20-0000-4000-8000-0000000001F2}"), "ISecond", false, nullptr, {}, nullptr};
// Holds pointers to the two descriptors above, so those must live at least as long; at namespace
// scope they do.
constexpr const pellam::InterfaceDescriptor* kInterfaces[] = {&kFirst, &kSecond};

// The GUID and the interfaces are the same for every version, so two versions can be registered
// side by side under one library key.
pellam::TypeLibraryDescriptor Library(WORD major, WORD minor) {
  return {MakeGuid("{6A1F0C20-0000-4000-8000-000000000011}"),
          "SampleLib",
          major,
          minor,
          "Sample Type Library",
          kInterfaces,
          {}};
}

TEST_F(RegistrationTest, TypeLibraryKeysFollowTheDescriptor) {
  // Version parts are written in hex, so 1.10 becomes the key 1.a. HELPDIR gets the folder of the
  // given path, here /opt/pellam/bin.
  ASSERT_EQ(pellam::RegisterTypeLibraryKeys(Library(1, 10), "/opt/pellam/bin/server"), S_OK);
  EXPECT_EQ(Dump(u"TypeLib"),
            "Pellam Registry 1\n"
            "[HKEY_CLASSES_ROOT\\TypeLib]\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\{6A1F0C20-0000-4000-8000-000000000011}]\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\{6A1F0C20-0000-4000-8000-000000000011}\\1.a]\n"
            "@=\"Sample Type Library\"\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\{6A1F0C20-0000-4000-8000-000000000011}\\1.a\\0]\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\{6A1F0C20-0000-4000-8000-000000000011}\\1.a\\0\\linux]\n"
            "@=\"/opt/pellam/bin/server\"\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\{6A1F0C20-0000-4000-8000-000000000011}\\1.a\\FLAGS]\n"
            "@=\"0\"\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\{6A1F0C20-0000-4000-8000-000000000011}\\1.a\\HELPDIR]\n"
            "@=\"/opt/pellam/bin\"\n");
  // The interface points back to its library by GUID and version.
  EXPECT_EQ(Dump(u"Interface\\{6A1F0C20-0000-4000-8000-0000000001F2}"),
            "Pellam Registry 1\n"
            "[HKEY_CLASSES_ROOT\\Interface\\{6A1F0C20-0000-4000-8000-0000000001F2}]\n"
            "@=\"ISecond\"\n"
            "[HKEY_CLASSES_ROOT\\Interface\\{6A1F0C20-0000-4000-8000-0000000001F2}"
            "\\ProxyStubClsid32]\n"
            "@=\"{00020424-0000-0000-C000-000000000046}\"\n"
            "[HKEY_CLASSES_ROOT\\Interface\\{6A1F0C20-0000-4000-8000-0000000001F2}\\TypeLib]\n"
            "@=\"{6A1F0C20-0000-4000-8000-000000000011}\"\n"
            "\"Version\"=\"1.a\"\n");
  EXPECT_TRUE(Exists(u"Interface\\{6A1F0C20-0000-4000-8000-0000000001F1}"));
}

// Both versions describe the same two interfaces, so they share the interface keys, while each has
// its own version key below the library.
TEST_F(RegistrationTest, TypeLibraryUnregistrationKeepsWhatOthersOwn) {
  ASSERT_EQ(pellam::RegisterTypeLibraryKeys(Library(1, 0), "/x/a"), S_OK);
  ASSERT_EQ(pellam::RegisterTypeLibraryKeys(Library(2, 0), "/x/b"), S_OK);
  // Another library has since claimed the second interface.
  auto claimed = RegKey::Create(HKEY_CLASSES_ROOT,
                                u"Interface\\{6A1F0C20-0000-4000-8000-0000000001F2}\\TypeLib");
  // Overwrites the GUID by which the interface names its library, so it no longer matches the one
  // being unregistered.
  ASSERT_EQ(claimed->WriteString(u"", u"{6A1F0C20-0000-4000-8000-000000000099}"), ERROR_SUCCESS);
  claimed.reset();

  ASSERT_EQ(pellam::UnregisterTypeLibraryKeys(Library(2, 0)), S_OK);
  const std::u16string lib = u"TypeLib\\{6A1F0C20-0000-4000-8000-000000000011}";
  EXPECT_FALSE(Exists(lib + u"\\2.0"));
  EXPECT_TRUE(Exists(lib + u"\\1.0"));
  // The first interface still named this library and is removed, although version 1.0 remains
  // registered. The second names another library and is kept.
  EXPECT_FALSE(Exists(u"Interface\\{6A1F0C20-0000-4000-8000-0000000001F1}"));
  EXPECT_TRUE(Exists(u"Interface\\{6A1F0C20-0000-4000-8000-0000000001F2}"));

  // This was the last version, so the library's own key goes with it. Unregistering once more
  // finds nothing and still succeeds.
  ASSERT_EQ(pellam::UnregisterTypeLibraryKeys(Library(1, 0)), S_OK);
  EXPECT_FALSE(Exists(lib));
  EXPECT_EQ(pellam::UnregisterTypeLibraryKeys(Library(1, 0)), S_OK);
}

TEST_F(RegistrationTest, ProgIdOfAClass) {
  LPOLESTR progid = nullptr;
  // On failure the output pointer must be null, so a caller can free it without checking the
  // result first.
  EXPECT_EQ(ProgIDFromCLSID(kClass, &progid), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progid, nullptr);
  // The class key alone is not enough: without a ProgID below it the answer is the same as for an
  // unknown class.
  auto key = RegKey::Create(HKEY_CLASSES_ROOT, u"CLSID\\{6A1F0C20-0000-4000-8000-0000000000C1}");
  EXPECT_EQ(ProgIDFromCLSID(kClass, &progid), REGDB_E_CLASSNOTREG);
  // Registered per user: found through the merged view.
  auto user =
      RegKey::Create(HKEY_CURRENT_USER,
                     u"Software\\Classes\\CLSID\\{6A1F0C20-0000-4000-8000-0000000000C1}\\ProgID");
  ASSERT_EQ(user->WriteString(u"", u"Pellam.Sample.1"), ERROR_SUCCESS);
  ASSERT_EQ(ProgIDFromCLSID(kClass, &progid), S_OK);
  EXPECT_EQ(std::u16string_view(progid), u"Pellam.Sample.1");
  // The string belongs to the caller, who frees it with the COM task allocator.
  CoTaskMemFree(progid);
  EXPECT_EQ(ProgIDFromCLSID(kClass, nullptr), E_INVALIDARG);
  // Removes the per-user keys here, because TearDown only names keys of HKEY_CLASSES_ROOT.
  RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID");
}

}  // namespace
