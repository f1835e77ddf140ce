#include "addins/tests/addin_fixture.h"

#include <fstream>

#include "common/prefs/product_key.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/reg_text.h"
#include "platform/text/utf.h"

namespace pellam::addins::testing {

std::string ConfigKey(const std::string& sub) {
  return "SOFTWARE\\" PELLAM_PRODUCT_PATH "\\AddinManager\\" + sub;
}

void SetString(HKEY root, const std::string& key, const std::string& name,
               const std::string& value) {
  auto k = RegKey::Create(root, ToUtf16(key));
  // A failed ASSERT leaves only this helper, not the test that called it; the failure is recorded
  // and the test runs on.
  ASSERT_TRUE(k) << key;
  ASSERT_EQ(k->WriteString(ToUtf16(name), ToUtf16(value)), ERROR_SUCCESS);
}

void SetDword(HKEY root, const std::string& key, const std::string& name, DWORD value) {
  auto k = RegKey::Create(root, ToUtf16(key));
  ASSERT_TRUE(k) << key;
  ASSERT_EQ(k->WriteDword(ToUtf16(name), value), ERROR_SUCCESS);
}

void CreateKey(HKEY root, const std::string& key) {
  ASSERT_TRUE(RegKey::Create(root, ToUtf16(key))) << key;
}

bool KeyExists(HKEY root, const std::string& key) {
  return RegKey::Open(root, ToUtf16(key)).has_value();
}

std::string Export(const std::string& key) {
  // A key that cannot be exported compares as empty text, so a test can state "nothing was
  // written" as "".
  try {
    return ExportRegText(ToUtf16(key));
  } catch (const RegTextError&) {
    return "";
  }
}

void ConfigureContextMenu() {
  // Value names count from 0 and targets from 1: Value00 holds "/web/t1.htm" and Value02 holds
  // "/web/t3.htm".
  for (int i = 0; i < 3; ++i) {
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("IEContextMenu"), "Value0" + std::to_string(i),
              "/web/t" + std::to_string(i + 1) + ".htm");
  }
}

void RegisterProgId(const std::string& progid, const std::string& server) {
  // The counter lives as long as the process, so each registration gets a new class identifier,
  // and registering a ProgID again points it at the new one.
  static int next = 0;
  char clsid[64];
  std::snprintf(clsid, sizeof clsid, "{0000ADD1-0000-4000-8000-%012X}", ++next);
  SetString(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + progid + "\\CLSID", "", clsid);
  SetString(HKEY_LOCAL_MACHINE,
            std::string("Software\\Classes\\CLSID\\") + clsid + "\\LocalServer32", "", server);
}

std::filesystem::path FreshFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void CopyStandin(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::copy_file(std::string(PELLAM_BIN_DIR) + "/pellam-office-helper-standin", path,
                             std::filesystem::copy_options::overwrite_existing);
}

void WriteExitScript(const std::filesystem::path& path, int code) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before it is made executable and run.
  std::ofstream(path) << "#!/bin/sh\nexit " << code << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void AddinTest::SetUp() {
  // Results are ignored because on a first run many of these keys do not exist.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const char16_t* key :
         {u"SOFTWARE\\Halvorn_Corp", u"Software\\Microsoft", u"SOFTWARE\\Adobe"}) {
      (void)RegDeleteTree(root, key);
    }
    // The classes key itself stays: the merged view keeps hold of it.
    if (auto classes = RegKey::Open(root, u"Software\\Classes", KEY_ALL_ACCESS)) {
      for (const std::u16string& name : classes->SubkeyNames()) (void)classes->DeleteTree(name);
    }
  }
}

}  // namespace pellam::addins::testing
