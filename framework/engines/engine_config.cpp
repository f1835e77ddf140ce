/*
 * Resolves a language pair to the specification of an installed engine. Configuration texts are
 * read from the preferences and parsed one by one, and the first that names the pair sends its
 * engine name and version to the locator. Only when none names the pair does the locator's own
 * list for it decide. A configured engine that is not found therefore gives an empty specification
 * and never falls back to that list.
 */
#include "framework/engines/engine_config.h"

#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/engines/translation_engine_locator.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

constexpr std::string_view kPairSeparator = "->";
constexpr std::string_view kVersionSeparator = "::";
constexpr std::string_view kLatest = "**LATEST**";

EngineSpecification FindEngineSpec(const EngineConfig& config) {
  TranslationEngineLocator locator;
  const std::u16string name = ToUtf16(config.engine_name);
  if (config.latest) return locator.GetEngineSpecification(name);
  const std::u16string version = ToUtf16(config.version);
  // The version must equal the major version name character for character; a configuration with
  // another spelling or case ends in the empty specification below.
  for (EngineSpecification& specification : locator.GetEngineVersions(name)) {
    if (specification.GetMajorVersionName() == version) return std::move(specification);
  }
  return {};
}

}  // namespace

std::optional<EngineConfig> ParseEngineConfig(std::string_view text) {
  const std::size_t arrow = text.find(kPairSeparator);
  if (arrow == std::string_view::npos) return std::nullopt;
  const std::size_t name_start = arrow + kPairSeparator.size();
  // Searching from `name_start` keeps a "::" inside the pair from being taken as the version
  // separator. For "A to B->Eng::2" the arrow is at 6, the name starts at 8 and the colons are at
  // 11, giving "A to B", "Eng" and "2". Empty parts are accepted, and a second "::" stays in the
  // version.
  const std::size_t colons = text.find(kVersionSeparator, name_start);
  if (colons == std::string_view::npos) return std::nullopt;
  EngineConfig config;
  config.pair = text.substr(0, arrow);
  config.engine_name = text.substr(name_start, colons - name_start);
  config.version = text.substr(colons + kVersionSeparator.size());
  config.latest = config.version == kLatest;
  return config;
}

std::vector<std::string> LoadEngineConfigs() {
  TranslationEnginePrefsFile prefs(KEY_READ);
  std::vector<std::string> configs;
  ReadNumberedValues(prefs, "EngineConfig_", configs);
  return configs;
}

EngineSpecification FindEngineForPair(const std::vector<std::string>& configs,
                                      std::string_view pair) {
  for (const std::string& text : configs) {
    const std::optional<EngineConfig> config = ParseEngineConfig(text);
    if (config && config->pair == pair) return FindEngineSpec(*config);
  }
  TranslationEngineLocator locator;
  const std::vector<std::u16string> names = locator.GetEngineNames(ToUtf16(pair));
  if (names.empty()) return {};
  return locator.GetEngineSpecification(names.front());
}

EngineSpecification FindEngineForLanguagePair(std::string_view pair) {
  return FindEngineForPair(LoadEngineConfigs(), pair);
}

}  // namespace pellam::framework
