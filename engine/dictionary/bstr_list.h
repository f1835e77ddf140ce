// Lists of texts handed out to clients: a new one-dimensional array of BSTRs
// (lower bound 0) in a VARIANT the caller owns; a single text goes out through
// AnswerBstr (platform/com/bstr.h). Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace pellam::engine::dictionary {

// As a member's result: E_POINTER for a null `out`, E_OUTOFMEMORY when
// memory runs out.
HRESULT GiveList(const std::vector<std::u16string>& items, VARIANT* out);

}  // namespace pellam::engine::dictionary
