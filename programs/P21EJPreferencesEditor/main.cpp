// P21EJPreferencesEditor: the English and Japanese engines' options editor,
// a stand-in for the outside program (its code is in standins/editors).
#include "standins/editors/editor_program.h"

int main(int argc, char** argv) {
  return pellam::standins::RunEditorProgram("P21EJPreferencesEditor", argc, argv);
}
