// PrefFile: a program's own settings key,
// HKEY_CURRENT_USER\Software\<company>\PellamV21\<section>\<subsection>,
// created when missing and opened anew for every access (an empty section or
// subsection leaves that level out). Settings classes of the programs derive
// from it and only choose the three names.
//
// Holds nothing but the names: separate objects may be used from any
// threads; one object by one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "common/prefs/product_key.h"
#include "common/prefs/registry_interface.h"

namespace pellam {

class PrefFile : public RegistryInterface {
 public:
  // Creates the key when it is missing.
  PrefFile(std::string_view company, std::string_view section, std::string_view subsection);

  RegKey OpenKey() override;

 private:
  std::string company_;
  std::string section_;
  std::string subsection_;
};

}  // namespace pellam
