// P21JCtTranslationEngine: the Japanese to Traditional Chinese engine server.
#include "engine/dictionary/dictionary_browsing_manager.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/engine_server.h"
#include "engine/variants/engine_profile.h"
#include "engine/variants/engine_services_for.h"

// Builds the engine's services from its profile, replaces the dictionary browsing with one for its
// own language pair, and passes both to RunEngineServer, whose result is the exit code.
int main(int argc, char** argv) {
  using namespace pellam;
  const EngineProfile& profile = JCtEngineProfile();
  static engine::EngineServices services =
      variants::EngineServicesFor(profile, engine::OpenMainEngineAndConverters());
  // Overwrites the member in the finished services, so it must follow EngineServicesFor and
  // precede RunEngineServer.
  services.make_dictionary_browsing =
      engine::dictionary::DictionaryBrowsingFactory(engine::dictionary::JCtDictionaryRules());
  return engine::RunEngineServer(argc, argv, profile, services);
}
