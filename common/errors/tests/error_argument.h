// The argument an error report carries for a failure code: a VT_ERROR
// VARIANT, as the tests of error texts and reports pass it.
#pragma once

#include "platform/com/variant.h"

namespace pellam::engine::testing {

inline Variant Error(HRESULT hr) {
  Variant v;
  v->vt = VT_ERROR;
  v->scode = hr;
  return v;
}

}  // namespace pellam::engine::testing
