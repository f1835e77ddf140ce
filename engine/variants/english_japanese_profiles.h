// The profiles of the two stand-ins for the outside English and Japanese
// engine servers (rows of kOutsideEnginePairs): each with its stand-in
// library, its user-data names and its default style.
// Immutable constants; any thread. FindEngineProfile finds them too.
#pragma once

#include "common/server/engine_profile.h"

namespace pellam::variants {

const EngineProfile& EJEngineProfile();
const EngineProfile& JEEngineProfile();

}  // namespace pellam::variants
