// The run of a stand-in editor program: "-RegServer" / "-UnregServer"
// (whole arguments) write or remove its class entries and bus service file;
// otherwise the user-interface thread becomes a single-threaded apartment
// serving the editor's class object under the program's bus name, each
// object made being an editor with a window of its own. The program ends
// when the last editor goes, or after two minutes when none was made.
//
// Threading: call from main(). Not guaranteed: a second start by hand while
// one serves (it fails with CO_E_SERVER_EXEC_FAILURE).
#pragma once

#include "standins/editors/editor_identities.h"

namespace pellam::standins {

// The exit status: 0, or 1 with the failing HRESULT on standard error.
int RunEditorProgram(const EditorIdentity& identity, int argc, char** argv);

}  // namespace pellam::standins
