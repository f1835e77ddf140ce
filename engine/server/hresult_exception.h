// The exception that carries a failing HRESULT inside the engine server, and
// the guard that turns exceptions into the HRESULT a COM member returns.
// Value type; any thread.
#pragma once

#include <exception>
#include <new>

#include "platform/base/hresult.h"

namespace pellam::engine {

class HresultException : public std::exception {
 public:
  explicit HresultException(HRESULT hr) : hr_(hr) {}
  HRESULT hr() const { return hr_; }
  const char* what() const noexcept override { return "HRESULT failure"; }

 private:
  HRESULT hr_;
};

// Throws a failing `hr` as an HresultException; returns a successful one.
inline HRESULT ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw HresultException(hr);
  return hr;
}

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
