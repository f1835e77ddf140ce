// P21Vantrel: the batch translator ("P21Vantrel.Application"; batch/app).
#include <cstdlib>
#include <memory>

#include "batch/app/vantrel_app.h"
#include "batch/app/vantrel_dialog.h"

int main(int argc, char** argv) {
  // Started by the bus without a display (a script's translation), the
  // program still serves rather than abort.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  pellam::batch::VantrelApp app(argc, argv);
  app.SetMainDialogFactory([&app](IUnknown* applet) {
    return std::make_unique<pellam::batch::VantrelDialog>(app, applet);
  });
  return app.Run();
}
