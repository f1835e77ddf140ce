// P21CsCtTranslationEngine: the Simplified to Traditional Chinese engine server.
#include "common/languages/chinese_script.h"
#include "engine/server/engine_server.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "engine/variants/engine_services_for.h"

// Pairs the profile with a script conversion given Simplified Chinese; the server's result is the
// exit code.
int main(int argc, char** argv) {
  using namespace pellam;
  const EngineProfile& profile = variants::CsCtEngineProfile();
  // Static, so the services outlive main's own locals and last until the process exits.
  static engine::EngineServices services =
      variants::EngineServicesFor(profile, variants::ConvertScripts(kSimplifiedChinese));
  return engine::RunEngineServer(argc, argv, profile, services);
}
