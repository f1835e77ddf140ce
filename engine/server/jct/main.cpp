// P21JCtTranslationEngine: the Japanese to Traditional Chinese engine server.
#include "engine/server/engine_profile.h"
#include "engine/server/engine_server.h"
#include "engine/server/engine_services.h"
#include "engine/server/translation_preferences.h"
#include "engine/server/user_data_paths.h"

int main(int argc, char** argv) {
  using namespace pellam;
  using namespace pellam::engine;
  const EngineProfile& profile = JCtEngineProfile();
  static EngineServices services;
  // The lambda holds `profile` by reference, and `services` is static, so the profile has to stay
  // alive until the process ends. Only this member is filled in; configure_engines and the others
  // stay empty.
  services.make_preferences = [&profile] {
    auto made =
        MakeComObject<TranslationPreferences>(profile.pair.preferences_clsid, ModuleFolderPathA());
    return ComPtr<IDispatch>(static_cast<ITranslationPreferences2*>(made.Get()));
  };
  return RunEngineServer(argc, argv, profile, services);
}
