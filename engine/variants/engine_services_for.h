// EngineServicesFor: the services an engine server program hands its engine
// objects, filled in for one build: preferences and background translations,
// the markup services, the engine lock set up with the build's opening, and
// alternate words where the build has dictionary services. Dictionary
// browsing is left empty for the program to fill in.
// Call from main() before the server starts; the result is read-only after.
#pragma once

#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/engine_services.h"
#include "engine/variants/engine_profile.h"

namespace pellam::variants {

// `profile` must outlive the services.
engine::EngineServices EngineServicesFor(const EngineProfile& profile,
                                         engine::EngineOpening opening);

}  // namespace pellam::variants
