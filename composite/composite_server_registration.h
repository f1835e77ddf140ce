// CompositeServerRegistration: what the composite server writes into the
// registry when started with "RegServer" and removes with "UnregServer": its
// locator class and ProgIDs, and its wild-card entry under the product's
// "TranslationEngines" key ("WildCard" = 1, no languages), through the
// registration script the program carries as its resource "REGISTRY" 100;
// then the class's component category (safe for initialising; nothing here
// hosts scripts), the type library and the bus activation file. The first
// failing step ends with its HRESULT; earlier steps stay.
// One object per thread.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/hresult.h"

namespace pellam::composite {

class CompositeServerRegistration {
 public:
  explicit CompositeServerRegistration(std::filesystem::path program);

  HRESULT Register() const;
  HRESULT Unregister() const;

  // The replacement table of the registration script.
  std::vector<std::pair<std::u16string, std::u16string>> Replacements() const;

 private:
  HRESULT RunScript(bool do_register) const;

  std::filesystem::path program_;
};

}  // namespace pellam::composite
