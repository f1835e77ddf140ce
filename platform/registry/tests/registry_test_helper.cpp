// A second process for the registry tests.
//   set <HKCU subkey> <value name> <text>   writes one REG_SZ value and exits
//   hammer <HKCU subkey>                    writes keys and values until killed
//   import <file>                           applies a registry text file
//   has <HKCU|HKLM> <subkey>                exits 0 when the key exists, 1 when not
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/registry/reg_key.h"
#include "platform/registry/reg_text.h"
#include "platform/text/utf.h"

int main(int argc, char** argv) {
  using pellam::ToUtf16;
  if (argc == 5 && std::string_view(argv[1]) == "set") {
    auto key = pellam::RegKey::Create(HKEY_CURRENT_USER, ToUtf16(argv[2]));
    if (!key) return 2;
    return key->WriteString(ToUtf16(argv[3]), ToUtf16(argv[4])) == ERROR_SUCCESS ? 0 : 3;
  }
  if (argc == 3 && std::string_view(argv[1]) == "hammer") {
    auto root = pellam::RegKey::Create(HKEY_CURRENT_USER, ToUtf16(argv[2]));
    if (!root) return 2;
    for (unsigned i = 0;; ++i) {
      std::u16string name = u"k" + ToUtf16(std::to_string(i % 50));
      auto key = pellam::RegKey::Create(root->get(), name);
      if (!key || key->WriteDword(u"n", i) != ERROR_SUCCESS ||
          key->WriteString(u"s", std::u16string(i % 300, u'x')) != ERROR_SUCCESS) {
        return 4;
      }
      if (i % 7 == 0 && root->DeleteTree(name) != ERROR_SUCCESS) return 5;
    }
  }
  if (argc == 3 && std::string_view(argv[1]) == "import") {
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    try {
      pellam::ImportRegText(text.str());
    } catch (const pellam::RegTextError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 3;
    }
    return 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "has") {
    const HKEY root = std::string_view(argv[2]) == "HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    return pellam::RegKey::Open(root, ToUtf16(argv[3])) ? 0 : 1;
  }
  return 1;
}
