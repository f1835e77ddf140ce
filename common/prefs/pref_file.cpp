/*
 * Rebuilds the key path from the stored names and creates the key on each open, so a key deleted
 * between accesses comes back.
 */
#include "common/prefs/pref_file.h"

#include "platform/text/utf.h"

namespace pellam {
namespace {

constexpr REGSAM kPrefAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

}  // namespace

PrefFile::PrefFile(std::string_view company, std::string_view section, std::string_view subsection)
    : company_(company), section_(section), subsection_(subsection) {
  // Opening alone creates the key, so the handle is given back at once.
  CloseKey(OpenKey());
}

RegKey PrefFile::OpenKey() {
  std::string path = "Software\\" + company_ + "\\" + std::string(kProductName);
  for (const std::string* level : {&section_, &subsection_}) {
    if (!level->empty()) path += "\\" + *level;
  }
  std::optional<RegKey> key = RegKey::Create(HKEY_CURRENT_USER, ToUtf16(path), kPrefAccess);
  return key ? std::move(*key) : RegKey();
}

}  // namespace pellam
