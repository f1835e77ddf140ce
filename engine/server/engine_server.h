// RunEngineServer: the whole life of an engine server process. With
// "RegServer" or "UnregServer" at the end of its command line it registers
// or removes itself and ends (0, or 1 with the failing HRESULT printed on
// standard error); otherwise it copies the default example-sentence file into
// the user's folder (never over an existing one), offers its
// TranslationEngine class and serves until the last object of the server is
// released. Call once, from main().
#pragma once

#include "engine/server/engine_services.h"
#include "engine/variants/engine_profile.h"

namespace pellam::engine {

int RunEngineServer(int argc, char** argv, const EngineProfile& profile,
                    const EngineServices& services);

// Copies the program's default example-sentence file into the user's
// example-sentence folder unless a file of that name (in any case) is there.
// Quiet: a failure changes nothing.
void InstallDefaultExamples(const EngineProfile& profile);

}  // namespace pellam::engine
