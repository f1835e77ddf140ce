// Runs the registration scripts that server programs carry as resources:
//
//   HKCR
//   {
//     NoRemove CLSID
//     {
//       ForceRemove %CLSID% = s 'Example Class'
//       {
//         LocalServer32 = s '%MODULE%'
//         val Flags = d '5'
//         'Implemented Categories' { {40FC6ED5-2438-11CF-A3DB-080036F12502} }
//       }
//     }
//   }
//
// Roots are HKCR, HKCU, HKLM or their long names. A key is a name (quoted
// with '' when it holds spaces; '' inside quotes is one quote), optionally
// preceded by ForceRemove (replaced whole on registration, removed whole on
// unregistration) or NoRemove (never removed), followed by "= s 'text'" for
// its default value and a block of subkeys and "val name = s 'text'" or
// "val name = d number" values. %Name% is replaced from the table (%% is a
// percent sign); replacement text never changes the script's structure.
//
// Registration creates the keys and sets the values, so registering twice
// leaves one set. Unregistration removes the script's values and every key it
// names that is left without subkeys and other values, except NoRemove keys;
// keys and values others added are kept. The whole script is read before
// anything is written: a bad script changes nothing. Not thread-safe; one
// Registrar per thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/hresult.h"

namespace pellam {

class Registrar {
 public:
  // Adds or replaces %name% (name compared ignoring case).
  void AddReplacement(std::u16string_view name, std::u16string_view value);

  // S_OK; E_INVALIDARG for a bad script (see error()); a registry failure as
  // HRESULT_FROM_WIN32.
  HRESULT Register(std::u16string_view script);
  HRESULT Unregister(std::u16string_view script);

  // What was wrong with the last script that failed, with its line.
  const std::string& error() const { return error_; }

 private:
  HRESULT Run(std::u16string_view script, bool do_register);

  std::vector<std::pair<std::u16string, std::u16string>> replacements_;
  std::string error_;
};

// Runs the program's registration script, its resource "REGISTRY" `id`,
// with `replacements`: registers or unregisters. A missing resource is
// HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND); what was wrong with a
// failing script goes to standard error.
HRESULT RunRegistrationScript(
    WORD id, std::span<const std::pair<std::u16string, std::u16string>> replacements,
    bool do_register);

}  // namespace pellam
