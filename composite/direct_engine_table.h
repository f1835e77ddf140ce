// DirectEngineTable: which program translates each language pair directly,
// by ProgID (version-independent). The suite's own rows come from the engine
// pair table; the rows of engines outside the suite are fixed here. A pair
// without a row has no engine, whatever the registry lists.
// Immutable; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::composite {

// The ProgID of the direct engine of "<source> to <target>"; none when the
// table has no row for the pair.
std::optional<std::u16string> DirectEngineProgId(std::u16string_view pair_name);

// A new direct engine for the pair, or null when the table has no row for
// it. An engine that has a row but cannot be made (class not registered,
// server failing to start) raises HresultException with the failure.
ComPtr<IDispatch> CreateEngineForLanguagePair(std::u16string_view source,
                                              std::u16string_view target);

}  // namespace pellam::composite
