// Carries a failing HRESULT out of a chain stage that calls a client's
// object, so that whoever runs the chain can report that HRESULT.
// Header-only.
#pragma once

#include <stdexcept>

#include "platform/base/hresult.h"

namespace pellam::chain {

class ComCallError : public std::runtime_error {
 public:
  explicit ComCallError(HRESULT hr) : std::runtime_error("a call to the client failed"), hr_(hr) {}
  [[nodiscard]] HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace pellam::chain
