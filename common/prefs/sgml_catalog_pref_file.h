// SGMLCatalogPrefFile: the per-user SGML catalog, which maps the public
// identifiers of SGML document types to markup-scheme files. The key
// HKEY_CURRENT_USER\Software\Halvorn_Corp\PellamV21\SGMLCatalog holds REG_SZ
// values "DocTypes0", "DocTypes1", ... (numbered from 0 without gaps) and
// "FilePath0", "FilePath1", ... with the same numbers.
//
// The engine server only reads the catalog, but opening it creates the key
// path when it is missing (values are never written). No
// state is kept: each read opens and closes the key, so separate objects may
// be used from any threads; one object by one thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/prefs/registry_interface.h"

namespace pellam {

class SGMLCatalogPrefFile final : public RegistryInterface {
 public:
  SGMLCatalogPrefFile() = default;

  // The catalog key, created when missing; empty when that fails.
  RegKey OpenKey() override;

  // "DocTypes<i>" for i = 0, 1, ... up to the first that cannot be read
  // (missing or not REG_SZ); an empty value is an item and goes on.
  std::vector<std::u16string> ReadDocTypes();
  // The file path of the first document type equal to `public_id` (exact,
  // case-sensitive); false, with `path` untouched, when no document type
  // matches or the matching one has no readable "FilePath<i>".
  [[nodiscard]] bool FindFilePath(std::u16string_view public_id, std::string& path);
};

}  // namespace pellam
