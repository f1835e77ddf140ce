// VariantToWStringVector: the strings of a VARIANT holding a one-dimensional
// array of BSTRs or of VARIANTs holding BSTRs; VT_EMPTY gives no strings.
// WStringVectorToBstrArray: strings handed out as an array of BSTRs.
// Raises E_INVALIDARG for anything that is not such an array and
// DISP_E_BADVARTYPE for other element types (a VARIANT element too). Pure function; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace pellam {

std::vector<std::u16string> VariantToWStringVector(const VARIANT& value);

// The converse: `texts` as a new zero-based one-dimensional array of BSTRs in
// `out`, which the caller then owns; `out` is left VT_EMPTY when this raises
// (E_OUTOFMEMORY when the array or a text cannot be made).
void WStringVectorToBstrArray(const std::vector<std::u16string>& texts, VARIANT* out);
// The same as an array of VARIANTs holding BSTRs (VT_ARRAY | VT_VARIANT,
// lower bound 0), the form automation clients read most easily; no texts
// leave `out` VT_EMPTY.
void WStringVectorToVariantArray(const std::vector<std::u16string>& texts, VARIANT* out);

}  // namespace pellam
