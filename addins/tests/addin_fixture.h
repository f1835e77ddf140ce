// Test support for the add-in manager: a machine with nothing registered,
// fixture registrations of hosts and values, temporary folders and copies
// of the stand-in helper program under the outside programs' names, and a
// recorder of the messages the user would see.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "addins/addin_messages.h"
#include "platform/base/win_types.h"
#include "platform/registry/registry.h"

namespace pellam::addins::testing {

// HKLM "SOFTWARE\Halvorn_Corp\PellamV21\AddinManager\<sub>".
std::string ConfigKey(const std::string& sub);

void SetString(HKEY root, const std::string& key, const std::string& name,
               const std::string& value);
void SetDword(HKEY root, const std::string& key, const std::string& name, DWORD value);
void CreateKey(HKEY root, const std::string& key);
bool KeyExists(HKEY root, const std::string& key);
// The export of a key and its subtree ("" when missing), as pellam-reg writes it.
std::string Export(const std::string& key);

// The browser's context-menu entries by their Japanese names.
inline constexpr const char* kMenuEntries[] = {
    "ペラム2020 (&1) ページ翻訳（訳文のみ）",
    "ペラム2020 (&2) ページ翻訳（上下対訳）",
    "ペラム2020 (&3) ページ翻訳（ヘッダ・リンクタグのみ）",
};
// The installer's targets of the three entries: "/web/t1.htm" to "/web/t3.htm".
void ConfigureContextMenu();

// A class for `progid` whose local server is `server` (which may not exist).
void RegisterProgId(const std::string& progid, const std::string& server);

// A fresh empty folder under the test's temporary folder.
std::filesystem::path FreshFolder(const std::string& name);
// The stand-in helper program copied to `path` (folders made).
void CopyStandin(const std::filesystem::path& path);
// A shell script at `path` that ends with `code`.
void WriteExitScript(const std::filesystem::path& path, int code);

// Clears every key the add-in manager and its hosts use, and the classes.
class AddinTest : public ::testing::Test {
 protected:
  void SetUp() override;

  AddinMessages::Sink Recorder() {
    return [this](const AddinMessage& m) { messages_.push_back(m); };
  }
  std::vector<AddinMessage> messages_;
};

}  // namespace pellam::addins::testing
