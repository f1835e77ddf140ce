// The translation assistant, "P21TranslationAssistant.Application" (a
// stand-in for the outside program, with a window a user can operate).
#include "standins/browser_tools/assistant_program.h"

int main(int argc, char** argv) {
  return pellam::standins::RunAssistantProgram(argc, argv);
}
