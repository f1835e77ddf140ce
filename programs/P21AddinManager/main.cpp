// The add-in manager, "P21AddinManagerExe.Application": registers and
// removes the suite's add-ins in the host applications. The start road is
// addins/addin_manager_program.h, the windows addins/window.
#include <cstdlib>

#include "addins/addin_manager_program.h"
#include "addins/window/addin_manager_app.h"

int main(int argc, char** argv) {
  pellam::addins::AddinManagerStart start = pellam::addins::BeginAddinManagerProgram(argc, argv);
  if (start.status) return *start.status;
  // Started by the bus without a display, the program still serves.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  pellam::addins::AddinManagerApp app(argc, argv);
  return app.Run();
}
