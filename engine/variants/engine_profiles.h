// The profiles of the engine server programs beside the reference one
// (JCtEngineProfile, engine/variants/engine_profile.h): one per row of
// kEnginePairs, each with its engine library, script converters, dictionary
// names, default style, features and markup scheme.
// Immutable constants; any thread. Each program uses its own profile only;
// FindEngineProfile serves the code that looks at every build.
#pragma once

#include <string_view>

#include "engine/variants/engine_profile.h"

namespace pellam::variants {

const EngineProfile& CtJEngineProfile();
const EngineProfile& CsJEngineProfile();
const EngineProfile& JCsEngineProfile();
const EngineProfile& CsEEngineProfile();
const EngineProfile& CsCtEngineProfile();
const EngineProfile& CtCsEngineProfile();

// The profile of `program` (exact name), the reference one and the
// English and Japanese ones included; null when there is none.
const EngineProfile* FindEngineProfile(std::string_view program);

}  // namespace pellam::variants
