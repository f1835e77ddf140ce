// The run of a stand-in editor program, the whole of its main (each program
// under programs/ names its row of the identity table): "-RegServer" /
// "-UnregServer" (whole arguments) write or remove its class entries and bus
// service file; otherwise the user-interface thread becomes a
// single-threaded apartment serving the editor's class object under the
// program's bus name, each object made being an editor with a window of its
// own. The program ends when the last editor goes, or after two minutes when
// none was made.
//
// Threading: call from main(). Not guaranteed: a second start by hand while
// one serves (it fails with CO_E_SERVER_EXEC_FAILURE).
#pragma once

#include <string_view>

namespace pellam::standins {

// Runs the program whose row of the identity table is `program`. The exit
// status: 0, or 1 with the failing HRESULT on standard error; 1 when the
// table has no such row.
int RunEditorProgram(std::string_view program, int argc, char** argv);

}  // namespace pellam::standins
