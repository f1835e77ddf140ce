// The failures of the socket layer: NetException for a socket call that
// failed (it keeps the errno and says which call), TimeoutException when a
// time limit ran out first, BodyTooLargeException when an answer's body
// passed the client's cap, ResolveException when a host name has no
// address. All are HresultExceptions, so a COM member's guard answers them.
// Value types; any thread.
#pragma once

#include <string>

#include "platform/base/hresult_exception.h"
#include "platform/base/win_error.h"

namespace pellam {

class NetException : public HresultException {
 public:
  NetException(std::string what, int error_number, HRESULT hr = E_FAIL)
      : HresultException(hr), what_(std::move(what)), error_number_(error_number) {}
  const char* what() const noexcept override { return what_.c_str(); }
  // The errno of the failed call, 0 when there was none.
  int error_number() const { return error_number_; }

 private:
  std::string what_;
  int error_number_;
};

class TimeoutException : public NetException {
 public:
  explicit TimeoutException(std::string what)
      : NetException(std::move(what), 0, HRESULT_FROM_WIN32(ERROR_TIMEOUT)) {}
};

class BodyTooLargeException : public NetException {
 public:
  explicit BodyTooLargeException(std::string what) : NetException(std::move(what), 0) {}
};

class ResolveException : public NetException {
 public:
  explicit ResolveException(std::string what) : NetException(std::move(what), 0) {}
};

}  // namespace pellam
