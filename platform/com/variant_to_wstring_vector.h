// VariantToWStringVector: the strings of a VARIANT holding a one-dimensional
// array of BSTRs or of VARIANTs holding BSTRs; VT_EMPTY gives no strings.
// Raises E_INVALIDARG for anything that is not such an array and
// DISP_E_BADVARTYPE for other element types (a VARIANT element too). Pure function; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace pellam {

std::vector<std::u16string> VariantToWStringVector(const VARIANT& value);

}  // namespace pellam
