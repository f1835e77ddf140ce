// P21TranslationStyleManager: the translation-style manager
// ("P21TranslationStyleManager.Application"; styles/app).
#include <cstdlib>

#include "styles/app/style_manager_app.h"

int main(int argc, char** argv) {
  // Started by the bus without a display (the log-on call that only
  // refreshes the styles), the program still serves rather than abort.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  pellam::styles::StyleManagerApp app(argc, argv);
  return app.Run();
}
