// P21WebTranslatorOptions: the web-page translator's options applet, a
// stand-in for the outside component (its code is in standins/web_options).
#include "standins/web_options/web_options_program.h"

int main(int argc, char** argv) {
  return pellam::standins::RunWebOptionsProgram(argc, argv);
}
