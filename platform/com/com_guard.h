// The one guard between a program's exceptions and the HRESULT a COM member
// returns. Inside a member, failures are exceptions (HresultException and its
// kinds, std::bad_alloc, anything else); at the member's boundary the guard
// turns them into the HRESULT the caller sees. Header-only; any thread.
#pragma once

#include <new>

#include "platform/base/hresult_exception.h"

namespace pellam {

// The codes a guard answers for what carries no HRESULT of its own.
struct GuardCodes {
  constexpr GuardCodes(HRESULT other_failure = E_FAIL, HRESULT no_memory = E_OUTOFMEMORY)
      : other(other_failure), out_of_memory(no_memory) {}
  HRESULT other;
  HRESULT out_of_memory;
};

// The HRESULT for the exception being handled: an HresultException's own,
// `codes.out_of_memory` for std::bad_alloc, `codes.other` for anything else.
// Call only inside a catch block.
inline HRESULT HresultFromCurrentException(GuardCodes codes = {}) noexcept {
  try {
    throw;
  } catch (const HresultException& e) {
    return e.hr();
  } catch (const std::bad_alloc&) {
    return codes.out_of_memory;
  } catch (...) {
    return codes.other;
  }
}

// Runs `body` (returning an HRESULT) and answers what it raises as above.
template <typename Body>
HRESULT GuardComCall(GuardCodes codes, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return HresultFromCurrentException(codes);
  }
}

}  // namespace pellam
