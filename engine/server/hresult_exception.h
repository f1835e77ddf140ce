// The guard that turns the exceptions of the engine server into the HRESULT
// a COM member returns.
// Value type; any thread.
#pragma once

#include <exception>
#include <new>

#include "platform/base/hresult_exception.h"

namespace pellam::engine {

// Runs `body` (returning an HRESULT): a raised HRESULT is returned as it is,
// running out of memory gives E_OUTOFMEMORY, anything else `other`.
template <typename Body>
HRESULT GuardComCall(HRESULT other, Body&& body) noexcept {
  try {
    return body();
  } catch (const HresultException& e) {
    return e.hr();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return other;
  }
}

}  // namespace pellam::engine
