// The exception that carries a failing HRESULT inside the engine server,
// turned back into that HRESULT at the object boundary. Value type.
#pragma once

#include <stdexcept>

#include "platform/base/hresult.h"

namespace pellam::engine {

class HresultError : public std::runtime_error {
 public:
  explicit HresultError(HRESULT hr) : std::runtime_error("a COM call failed"), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// Throws HresultError for a failing `hr`.
inline void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw HresultError(hr);
}

}  // namespace pellam::engine
