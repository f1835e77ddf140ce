// The profiles of the two stand-ins for the outside English and Japanese
// engine servers (rows of kOutsideEnginePairs): each with its stand-in
// library, its user-data names and its default style; and their services.
// Immutable constants; any thread. FindEngineProfile finds them too.
#pragma once

#include "engine/server/engine_services.h"
#include "engine/variants/engine_profile.h"

namespace pellam::variants {

const EngineProfile& EJEngineProfile();
const EngineProfile& JEEngineProfile();

// The services of either program: those of the suite's builds with the main
// engine alone, and the user-data services over the pair's folders.
// `profile` must outlive them.
engine::EngineServices EnglishJapaneseServicesFor(const EngineProfile& profile);

}  // namespace pellam::variants
