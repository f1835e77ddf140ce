// RunWindowServer: the whole run of a stand-in program with windows that
// serves one class. "-RegServer" / "-UnregServer" (whole arguments) write
// or remove the class's entries and the program's bus service file;
// otherwise the user-interface thread becomes a single-threaded apartment,
// run by Qt's event loop, serving the class object under the program's bus
// name until the program quits (its objects decide when), or after two
// minutes when nothing holds it.
//
// Threading: call from main(). Not guaranteed: a second start by hand while
// one serves (it fails with CO_E_SERVER_EXEC_FAILURE).
#pragma once

#include "platform/com/transport/local_server.h"

namespace pellam::standins {

// The exit status: 0, or 1 with the failing HRESULT on standard error.
int RunWindowServer(int argc, char** argv, const LocalServerClass& served);

}  // namespace pellam::standins
