// P21JCtTranslationEngine: the Japanese to Traditional Chinese engine server.
#include "engine/server/engine_profile.h"
#include "engine/server/engine_server.h"
#include "engine/server/engine_services.h"

int main(int argc, char** argv) {
  static const pellam::engine::EngineServices services;
  return pellam::engine::RunEngineServer(argc, argv, pellam::engine::JCtEngineProfile(), services);
}
