/*
 * Keeps two string lists as numbered registry values under one shared key. Reading goes through
 * the store even on first use: the defaults are written if needed, then both lists are read back.
 * Writing clears the old numbers before storing the new ones.
 */
#include "batch/documents/html_prefs_file.h"

#include "common/prefs/common_prefs_file.h"
#include "common/prefs/product_key.h"
#include "framework/app/app_exceptions.h"
#include "platform/text/char_class.h"

namespace pellam::batch {
namespace {

constexpr std::u16string_view kHtmlKey =
    u"Software\\" PELLAM_PRODUCT_PATH "\\CommonPreferences\\HTML";
constexpr const char* kWasSaved = "HTMLFileListWasSaved";
constexpr const char* kHtmlBase = "HTMLExtension_";
constexpr const char* kSgmlBase = "SGMLExtension_";

RegKey OpenHtmlKey() {
  auto key = RegKey::Create(HKEY_CURRENT_USER, kHtmlKey, 0x2001F);
  // Thrown while the base is being constructed, so no object without a key can exist.
  if (!key) throw framework::RegistryEntryNotFound{};
  return std::move(*key);
}

}  // namespace

HtmlPrefsFile::HtmlPrefsFile() : RegistryInterfaceOnKey(OpenHtmlKey()) {}

ExtensionLists HtmlPrefsFile::ReadExtensionLists(bool reset) {
  DWORD saved = 0;
  if (!ReadDWORD(kWasSaved, saved)) saved = 0;
  // The status is dropped: if the defaults cannot be written, the caller gets whatever the key
  // holds.
  if (saved == 0 || reset) (void)WriteExtensionLists(GetFactoryExtensionLists());
  ExtensionLists lists;
  ReadNumberedValues(*this, kHtmlBase, lists.html);
  ReadNumberedValues(*this, kSgmlBase, lists.sgml);
  return lists;
}

LSTATUS HtmlPrefsFile::WriteExtensionLists(const ExtensionLists& lists) {
  LSTATUS result = ERROR_SUCCESS;
  // Keeps the first failure while the later steps still run.
  auto keep = [&result](LSTATUS status) {
    if (result == ERROR_SUCCESS) result = status;
  };
  auto replace = [this, &keep](const char* base, const std::vector<std::string>& list) {
    std::string ignored;
    // Old values go first: saving two entries over six would otherwise leave numbers 2 to 5 to be
    // read back. The loop stops at the first missing number.
    for (std::size_t i = 0; GetString(base + std::to_string(i), ignored); ++i)
      keep(DeleteValue(base + std::to_string(i)));
    for (std::size_t i = 0; i < list.size(); ++i) keep(SetString(base + std::to_string(i), list[i]));
  };
  replace(kHtmlBase, lists.html);
  replace(kSgmlBase, lists.sgml);
  // Set after both lists, so a first save broken off earlier is still seen as unsaved.
  keep(SetDWORD(kWasSaved, 1));
  return result;
}

ExtensionLists HtmlPrefsFile::GetFactoryExtensionLists() {
  return {{"htm", "html", "asp", "aspx", "shtm", "shtml"}, {}};
}

bool IsOnExtensionList(std::string_view extension, const std::vector<std::string>& list) {
  // One dot is dropped from the extension but none from the entries, so ".HTM" matches a stored
  // "htm".
  if (extension.starts_with('.')) extension.remove_prefix(1);
  for (const std::string& entry : list)
    if (EqualsIgnoreAsciiCase(extension, entry)) return true;
  return false;
}

}  // namespace pellam::batch
