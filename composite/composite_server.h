// The composite server program's start: "-RegServer" / "-UnregServer" (the
// switch must end the command line, after "-" or "/", any case) write or
// remove its registration (CompositeServerRegistration); otherwise it serves
// `classes` until its lock count returns to zero (RunLocalServer).
// Threading: call from main(); the calling thread joins the multithreaded
// apartment. Returns the process's exit status.
#pragma once

#include <vector>

#include "platform/com/transport/local_server.h"

namespace pellam::composite {

int RunCompositeServer(int argc, char** argv, std::vector<LocalServerClass> classes);

}  // namespace pellam::composite
