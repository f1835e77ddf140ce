// The exception that carries a failing HRESULT inside a program: raised
// where a call fails, caught where a COM member turns it back into its
// HRESULT or where a failure is reported. Value type; any thread.
#pragma once

#include <exception>

#include "platform/base/hresult.h"

namespace pellam {

class HresultException : public std::exception {
 public:
  explicit HresultException(HRESULT hr) : hr_(hr) {}
  [[nodiscard]] HRESULT hr() const { return hr_; }
  const char* what() const noexcept override { return "HRESULT failure"; }

 private:
  HRESULT hr_;
};

// Throws a failing `hr` as an HresultException; returns a successful one.
inline HRESULT ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw HresultException(hr);
  return hr;
}

}  // namespace pellam
