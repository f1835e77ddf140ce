// P21CsJTranslationEngine: the Simplified Chinese to Japanese engine server.
#include "engine/dictionary/dictionary_browsing_manager.h"
#include "engine/server/engine_server.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "engine/variants/engine_services_for.h"
#include "engine/variants/pair_dictionary_rules.h"

// Starts from the services for this profile, then sets the dictionary browsing by this pair's own
// rules.
int main(int argc, char** argv) {
  using namespace pellam;
  const EngineProfile& profile = variants::CsJEngineProfile();
  // Static storage keeps the services alive until the process exits.
  static engine::EngineServices services =
      variants::EngineServicesFor(profile, variants::OpenMainEngineAndDialectConverters());
  // Must come before RunEngineServer, which is handed the services and runs with them.
  services.make_dictionary_browsing =
      engine::dictionary::DictionaryBrowsingFactory(variants::CsJDictionaryRules());
  return engine::RunEngineServer(argc, argv, profile, services);
}
