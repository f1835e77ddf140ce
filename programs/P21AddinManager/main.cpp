// The add-in manager, "P21AddinManagerExe.Application": registers and
// removes the suite's add-ins in the office hosts (the start road is in
// addins/addin_manager_program.h).
#include "addins/addin_manager_program.h"

int main(int argc, char** argv) {
  return pellam::addins::RunAddinManagerProgram(argc, argv);
}
