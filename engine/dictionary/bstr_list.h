// Texts handed out to clients: a text as a new BSTR, a list of texts as a
// new one-dimensional array of BSTRs (lower bound 0) in a VARIANT the
// caller owns. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

namespace pellam::engine::dictionary {

// As a member's result: E_POINTER for a null `out`, E_OUTOFMEMORY when
// memory runs out.
HRESULT GiveText(std::u16string_view text, BSTR* out);
HRESULT GiveList(const std::vector<std::u16string>& items, VARIANT* out);

}  // namespace pellam::engine::dictionary
