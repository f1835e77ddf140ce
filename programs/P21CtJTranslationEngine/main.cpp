// P21CtJTranslationEngine: the Traditional Chinese to Japanese engine server.
#include "engine/dictionary/dictionary_browsing_manager.h"
#include "engine/server/engine_server.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "engine/variants/engine_services_for.h"
#include "engine/variants/pair_dictionary_rules.h"

// Combines the pair's profile with services built around the main engine and converters, then runs
// the engine server on them; its result is the exit status.
int main(int argc, char** argv) {
  using namespace pellam;
  const EngineProfile& profile = variants::CtJEngineProfile();
  static engine::EngineServices services =
      variants::EngineServicesFor(profile, engine::OpenMainEngineAndConverters());
  // Replaces whatever factory EngineServicesFor left here, so it must follow that call and precede
  // RunEngineServer.
  services.make_dictionary_browsing =
      engine::dictionary::DictionaryBrowsingFactory(variants::CtJDictionaryRules());
  return engine::RunEngineServer(argc, argv, profile, services);
}
