// How the other stand-ins reach the engine locator: by its ProgID, as the
// outside components they stand for do.
// Any thread in an apartment. Not guaranteed: that the locator runs (its
// class is registered by the locator program).
#pragma once

#include "interfaces/engine_locator.h"
#include "platform/com/com_ptr.h"

namespace pellam::standins {

// A new locator object; raises HresultException when it cannot be made.
ComPtr<ITranslationEngineLocator> CreateEngineLocator();

}  // namespace pellam::standins
