// Engine configurations: per-user texts "<pair>-><engine name>::<version>"
// (values EngineConfig_0, EngineConfig_1 ... of the translation-engine
// preferences key) that choose the engine, and its version or "**LATEST**",
// for a language pair. Written outside the suite; only read here.
// Threading: the thread that uses the engine locator. Not guaranteed: that
// the configured engine is installed (an empty specification says so).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/engines/engine_specification.h"

namespace pellam::framework {

struct EngineConfig {
  std::string pair;
  std::string engine_name;
  std::string version;
  bool latest = false;  // version is "**LATEST**"
};

// The parts of a configuration text, or nothing when it lacks "->" or a
// "::" after it.
std::optional<EngineConfig> ParseEngineConfig(std::string_view text);

// The configuration texts in number order, up to the first missing number.
std::vector<std::string> LoadEngineConfigs();

// The engine for `pair`: the first configuration naming the pair (texts that
// do not parse are skipped) chooses the engine and version; without one,
// the locator's first engine for the pair. Empty when the configured engine
// or version, or any engine for the pair, is not installed. Raises
// TranslationEngineLocatorCreationError, or the locator's HresultException.
EngineSpecification FindEngineForPair(const std::vector<std::string>& configs,
                                      std::string_view pair);
// FindEngineForPair with the configurations loaded now.
EngineSpecification FindEngineForLanguagePair(std::string_view pair);

}  // namespace pellam::framework
