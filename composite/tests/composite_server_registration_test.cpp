// The composite server's registration as the registry shows it: its locator
// class and ProgIDs and its wild-card entry under "TranslationEngines".
#include <gtest/gtest.h>

#include <string>

#include "composite/composite_server_registration.h"
#include "composite/installed_engines.h"
#include "platform/com/co_runtime.h"
#include "platform/registry/reg_key.h"
#include "platform/testing/registry_export.h"

namespace pellam::composite {
namespace {

// Registers in the test's own process, exports the keys concerned as text and compares that with a
// text built by hand. Registration() joins four exports, and Expected() has to build its parts in
// the same order, each with its own header line. Both are plain strings, so an additional value or
// subkey fails as surely as a missing one. After each test the fixture unregisters and deletes the
// engine table, so the next test does not see its entries.
constexpr char kProgram[] = "/opt/pellam/bin/P21CompoTransEngine";
constexpr std::u16string_view kEngines = u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines";
constexpr char16_t kProgId[] = u"P21CompositeTranslationEngine.CompositeEngineLocator";
// The same class identifier is written out again in Expected(); the two have to be changed
// together.
constexpr char16_t kClsidKey[] = u"HKCR\\CLSID\\{CA268ECC-9218-4172-BE11-FA0044CAFB0A}";
constexpr char16_t kEntry[] =
    u"HKLM\\Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Pellam2020 Composite "
    u"Translation Engine Locator 21.0";

using pellam::testing::ExportOrEmpty;

// A key that is absent adds nothing to the text, so the result is empty only when all four keys
// are gone. The unregistration test depends on this.
std::string Registration() {
  return ExportOrEmpty(std::u16string(u"HKCR\\") + kProgId + u".1") +
         ExportOrEmpty(std::u16string(u"HKCR\\") + kProgId) + ExportOrEmpty(kClsidKey) +
         ExportOrEmpty(kEntry);
}

std::string Expected() {
  const std::string clsid = "{CA268ECC-9218-4172-BE11-FA0044CAFB0A}";
  const std::string progid = "P21CompositeTranslationEngine.CompositeEngineLocator";
  const std::string title = "@=\"Pellam2020 Composite Translation Engine Locator Class\"\n";
  auto progid_key = [&](const std::string& name) {
    return "Pellam Registry 1\n[HKEY_CLASSES_ROOT\\" + name + "]\n" + title +
           "[HKEY_CLASSES_ROOT\\" + name + "\\CLSID]\n@=\"" + clsid + "\"\n";
  };
  const std::string c = "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid;
  // The class points to the versioned ProgID, with ".1", under ProgID and to the plain one under
  // VersionIndependentProgID, while both ProgIDs lead back to the same class. Subkeys stand in
  // alphabetical order, and a new one has to be put in its place.
  return progid_key(progid + ".1") + progid_key(progid) + "Pellam Registry 1\n" + c + "]\n" +
         title + c + "\\Implemented Categories]\n" + c +
         "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}]\n" + c +
         "\\LocalServer32]\n@=\"" + kProgram + "\"\n" + c + "\\ProgID]\n@=\"" + progid + ".1\"\n" +
         c + "\\VersionIndependentProgID]\n@=\"" + progid + "\"\n" +
         "Pellam Registry 1\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Halvorn_Corp\\PellamV21\\TranslationEngines\\Pellam2020 "
         "Composite Translation Engine Locator 21.0]\n"
         "\"TranslationEngine\"=\"" +
         progid +
         ".1\"\n"
         "\"WildCard\"=dword:00000001\n";
}

class CompositeServerRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override {
    // This must succeed even for a test that has already unregistered. The tree deletion that
    // follows takes away the "Other" entries, which unregistration leaves alone, and COM is closed
    // last.
    EXPECT_EQ(registration_.Unregister(), S_OK);
    (void)RegDeleteTree(HKEY_LOCAL_MACHINE, std::u16string(kEngines).c_str());
    CoUninitialize();
  }

  const CompositeServerRegistration registration_{kProgram};
};

TEST_F(CompositeServerRegistrationTest, RegistrationWritesExactlyTheLocatorAndItsWildCardEntry) {
  ASSERT_EQ(registration_.Register(), S_OK);
  EXPECT_EQ(Registration(), Expected());
  ASSERT_EQ(registration_.Register(), S_OK);
  EXPECT_EQ(Registration(), Expected()) << "registering twice leaves one set";
  // The type library is not part of the compared text, so only its presence is checked here.
  EXPECT_FALSE(ExportOrEmpty(u"HKCR\\TypeLib\\{3717EB6F-46C3-431E-BC19-1CECE7F1C2A2}").empty());
}

TEST_F(CompositeServerRegistrationTest, TheWildCardEntryIsNoDirectEngine) {
  auto other = RegKey::Create(HKEY_LOCAL_MACHINE, std::u16string(kEngines) + u"\\Other");
  ASSERT_TRUE(other);
  ASSERT_EQ(other->WriteString(u"SourceLanguage", u"English"), 0);
  ASSERT_EQ(other->WriteString(u"TranslationLanguage", u"Korean"), 0);
  ASSERT_EQ(registration_.Register(), S_OK);
  // Both entries lie under the same key, but the locator's has no languages, only its ProgID and
  // the wild-card mark. The list must therefore hold the one pair of "Other" and no second, empty
  // name.
  EXPECT_EQ(InstalledEngines::Read().pair_names(),
            std::vector<std::u16string>{u"English to Korean"});
}

TEST_F(CompositeServerRegistrationTest, UnregistrationRemovesOnlyWhatRegistrationWrote) {
  auto other = RegKey::Create(HKEY_LOCAL_MACHINE, std::u16string(kEngines) + u"\\Other");
  ASSERT_TRUE(other);
  ASSERT_EQ(other->WriteString(u"SourceLanguage", u"English"), 0);
  ASSERT_EQ(registration_.Register(), S_OK);
  ASSERT_EQ(registration_.Unregister(), S_OK);
  EXPECT_EQ(Registration(), "");
  EXPECT_EQ(ExportOrEmpty(u"HKCR\\TypeLib\\{3717EB6F-46C3-431E-BC19-1CECE7F1C2A2}"), "");
  // The foreign entry shares its parent key with the locator's, so removing the whole parent
  // instead of the one entry would be noticed here.
  EXPECT_NE(ExportOrEmpty(std::u16string(u"HKLM\\") + std::u16string(kEngines) + u"\\Other"), "");
  EXPECT_EQ(registration_.Unregister(), S_OK) << "unregistering again";
}

}  // namespace
}  // namespace pellam::composite
