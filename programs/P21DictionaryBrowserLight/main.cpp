// A stand-in editor program; PELLAM_EDITOR_PROGRAM (set by the build) names
// its row of the identity table.
#include "standins/editors/editor_identities.h"
#include "standins/editors/editor_program.h"

int main(int argc, char** argv) {
  const auto* identity = pellam::standins::FindEditorIdentity(PELLAM_EDITOR_PROGRAM);
  if (!identity) return 1;
  return pellam::standins::RunEditorProgram(*identity, argc, argv);
}
