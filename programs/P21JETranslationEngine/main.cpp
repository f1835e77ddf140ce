// P21JETranslationEngine: the stand-in for the outside Japanese to English
// engine server.
#include "engine/server/engine_server.h"
#include "engine/variants/english_japanese_profiles.h"

int main(int argc, char** argv) {
  using namespace pellam;
  const EngineProfile& profile = variants::JEEngineProfile();
  static engine::EngineServices services = variants::EnglishJapaneseServicesFor(profile);
  return engine::RunEngineServer(argc, argv, profile, services);
}
