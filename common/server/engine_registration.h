// EngineRegistration: what an engine server writes into the registry when
// started with "RegServer" and removes with "UnregServer": its class and
// ProgIDs (the registration script the program carries as its resource
// "REGISTRY" 100, run with the program's replacement table), its entry under the product's
// "TranslationEngines" key, its component categories, its type library and its bus activation file.
// The first failing step ends registration with its HRESULT; earlier steps stay. One object per
// thread.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/engine_pairs.h"
#include "platform/base/hresult.h"

namespace pellam {

class EngineRegistration {
 public:
  EngineRegistration(const EnginePair& pair, std::filesystem::path program);

  HRESULT Register() const;
  HRESULT Unregister() const;

  // The replacement table of the registration script, in table order.
  std::vector<std::pair<std::u16string, std::u16string>> Replacements() const;

 private:
  // Runs the program's registration script (resource "REGISTRY" 100).
  HRESULT RunScript(bool do_register) const;

  const EnginePair& pair_;
  std::filesystem::path program_;
};

}  // namespace pellam
