// P21EJDictionaryEditor: the user-dictionary editor of the English to
// Japanese and Japanese to English engines, handed a user dictionary, a
// stand-in for the outside program (its code is in standins/editors).
#include "standins/editors/editor_program.h"

int main(int argc, char** argv) {
  return pellam::standins::RunEditorProgram("P21EJDictionaryEditor", argc, argv);
}
