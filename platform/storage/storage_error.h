// The exception the storage layer throws inside itself: an HRESULT with a
// message. Objects turn it into their return value at the interface boundary
// with GuardStorageCall. Value type; no shared state.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "platform/base/hresult.h"

namespace pellam {

class StorageError : public std::runtime_error {
 public:
  StorageError(HRESULT hr, const std::string& what) : std::runtime_error(what), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// Runs `body` (returning an HRESULT) and turns what it throws into the
// HRESULT a caller expects: the StorageError's own, STG_E_INSUFFICIENTMEMORY
// when memory runs out, E_UNEXPECTED for anything else.
template <typename Body>
HRESULT GuardStorageCall(Body&& body) noexcept {
  try {
    return body();
  } catch (const StorageError& e) {
    return e.hr();
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace pellam
