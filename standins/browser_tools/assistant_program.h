// The run of the stand-in translation assistant program, the whole of its
// main: "-RegServer" / "-UnregServer" (whole arguments) write or remove its
// class entries and bus service file; otherwise the user-interface thread
// becomes a single-threaded apartment serving the assistant's one object
// under the program's bus name. The program ends when the object goes (its
// window closed and no client holding it), or after two minutes when none
// was made.
//
// Threading: call from main(). Not guaranteed: a second start by hand while
// one serves (it fails with CO_E_SERVER_EXEC_FAILURE).
#pragma once

namespace pellam::standins {

// The exit status: 0, or 1 with the failing HRESULT on standard error.
int RunAssistantProgram(int argc, char** argv);

}  // namespace pellam::standins
