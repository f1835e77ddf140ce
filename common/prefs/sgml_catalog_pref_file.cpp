/*
 * Looks up a public identifier by reading the numbered document types into a list and using the
 * position of the match to pick the file path of the same number.
 */
#include "common/prefs/sgml_catalog_pref_file.h"

#include "common/prefs/product_key.h"

namespace pellam {
namespace {

constexpr REGSAM kCatalogAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

std::string Numbered(std::string_view prefix, std::size_t index) {
  return std::string(prefix) + std::to_string(index);
}

}  // namespace

RegKey SGMLCatalogPrefFile::OpenKey() {
  // Software itself must already exist; only the levels below it are created.
  std::optional<RegKey> software = RegKey::Open(HKEY_CURRENT_USER, u"Software", kCatalogAccess);
  if (!software) return {};
  std::optional<RegKey> catalog =
      RegKey::Create(software->get(), u"" PELLAM_PRODUCT_PATH "\\SGMLCatalog", kCatalogAccess);
  return catalog ? std::move(*catalog) : RegKey();
}

std::vector<std::u16string> SGMLCatalogPrefFile::ReadDocTypes() {
  std::vector<std::u16string> doc_types;
  // The list's size is the next number to read: after two items it asks for DocTypes2.
  for (std::u16string doc_type; GetWideString(Numbered("DocTypes", doc_types.size()), doc_type);) {
    doc_types.push_back(std::move(doc_type));
  }
  return doc_types;
}

bool SGMLCatalogPrefFile::FindFilePath(std::u16string_view public_id, std::string& path) {
  const std::vector<std::u16string> doc_types = ReadDocTypes();
  for (std::size_t i = 0; i < doc_types.size(); ++i) {
    // The first match decides, so a later duplicate is not tried even when this path is
    // unreadable.
    if (doc_types[i] == public_id) return GetString(Numbered("FilePath", i), path);
  }
  return false;
}

}  // namespace pellam
